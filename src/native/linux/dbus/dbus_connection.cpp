#include "native/linux/dbus/dbus_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "native/stop_request.h"

namespace zelvan::dbus {
namespace {

using Clock = std::chrono::steady_clock;

// The bus lets a message carry at most this many descriptors.
constexpr std::size_t kMaxFdsPerMessage = 253;

std::string errno_text(int error) { return std::strerror(error); }

// Undoes the escaping of a bus address value ("%2d" for '-').
std::string unescape(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size()) {
      out += static_cast<char>(std::strtol(std::string(value.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::expected<void, std::string> wait_writable(int fd, Clock::time_point deadline) {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::unexpected("the D-Bus bus took no more data");
    pollfd p{fd, POLLOUT, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (n > 0) return {};
    if (n < 0 && errno != EINTR) return std::unexpected("waiting on the D-Bus socket failed: " + errno_text(errno));
  }
}

std::expected<void, std::string> write_all(int fd, std::span<const std::uint8_t> bytes, std::span<const int> fds,
                                           Clock::time_point deadline) {
  bool fds_sent = fds.empty();
  while (!bytes.empty()) {
    iovec io{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFdsPerMessage)];
    if (!fds_sent) {
      msg.msg_control = control;
      msg.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
      std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (auto ready = wait_writable(fd, deadline); !ready) return ready;
        continue;
      }
      return std::unexpected("writing to the D-Bus bus failed: " + errno_text(errno));
    }
    fds_sent = true;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::string hex_of(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

constexpr auto kSendLimit = std::chrono::milliseconds(2000);

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::string, std::string> socket_path_of_address(std::string_view address) {
  while (!address.empty()) {
    const std::size_t end = std::min(address.find(';'), address.size());
    std::string_view entry = address.substr(0, end);
    address.remove_prefix(std::min(end + 1, address.size()));
    if (!entry.starts_with("unix:")) continue;
    entry.remove_prefix(5);
    while (!entry.empty()) {
      const std::size_t comma = std::min(entry.find(','), entry.size());
      const std::string_view pair = entry.substr(0, comma);
      entry.remove_prefix(std::min(comma + 1, entry.size()));
      if (pair.starts_with("path=")) return unescape(pair.substr(5));
      if (pair.starts_with("abstract=")) return std::string(1, '\0') + unescape(pair.substr(9));
    }
  }
  return std::unexpected("the D-Bus address names no unix socket to connect to");
}

std::expected<std::unique_ptr<Connection>, std::string> Connection::open(std::string_view address,
                                                                         std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  auto path = socket_path_of_address(address);
  if (!path) return std::unexpected(path.error());
  sockaddr_un where{};
  where.sun_family = AF_UNIX;
  if (path->size() >= sizeof where.sun_path) return std::unexpected("the D-Bus socket path is too long");
  std::memcpy(where.sun_path, path->data(), path->size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected("cannot make a socket for D-Bus: " + errno_text(errno));
  std::unique_ptr<Connection> c(new Connection(fd));
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path->size() +
                                             ((*path)[0] == '\0' ? 0 : 1));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&where), length) != 0 && errno != EINPROGRESS) {
    return std::unexpected("cannot connect to the D-Bus bus at " + std::string(address) + ": " + errno_text(errno));
  }
  if (auto authenticated = c->authenticate(deadline); !authenticated) {
    return std::unexpected(authenticated.error());
  }
  auto hello = c->call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello", {}},
                       std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
  if (!hello) return std::unexpected(hello.error());
  if (hello->message.body.empty() || hello->message.body[0].code() != 's') {
    return std::unexpected("the D-Bus bus gave no name in answer to Hello");
  }
  c->unique_name_ = hello->message.body[0].as_string();
  return c;
}

std::expected<std::unique_ptr<Connection>, std::string> Connection::open_session(std::chrono::milliseconds limit) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') {
    return std::unexpected("DBUS_SESSION_BUS_ADDRESS is not set, so there is no session bus to connect to");
  }
  return open(address, limit);
}

Connection::~Connection() = default;

std::expected<void, std::string> Connection::authenticate(Clock::time_point deadline) {
  // Lines until "\r\n"; the bus sends nothing after the last one until it is spoken to.
  auto exchange = [&](std::string line) -> std::expected<std::string, std::string> {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    if (auto written = write_all(fd_.get(), bytes, {}, deadline); !written) return std::unexpected(written.error());
    std::string answer;
    while (!answer.ends_with("\r\n")) {
      char c;
      const ssize_t n = ::read(fd_.get(), &c, 1);
      if (n == 1) {
        answer += c;
        if (answer.size() > 4096) return std::unexpected("the D-Bus bus answered the authentication at length");
        continue;
      }
      if (n == 0) return std::unexpected("the D-Bus bus closed the connection during authentication");
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return std::unexpected("reading from the D-Bus bus failed: " + errno_text(errno));
      }
      const WaitOutcome outcome = wait_readable(fd_.get(), deadline);
      if (outcome == WaitOutcome::stopped) return std::unexpected(std::string(kStoppingText));
      if (outcome == WaitOutcome::late) return std::unexpected("the D-Bus bus did not answer the authentication in time");
    }
    answer.resize(answer.size() - 2);
    return answer;
  };
  if (auto written = write_all(fd_.get(), std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("\0"), 1),
                               {}, deadline);
      !written) {
    return written;
  }
  auto ok = exchange("AUTH EXTERNAL " + hex_of(std::to_string(::geteuid())) + "\r\n");
  if (!ok) return std::unexpected(ok.error());
  if (!ok->starts_with("OK ")) return std::unexpected("the D-Bus bus refused the authentication: " + *ok);
  auto agreed = exchange("NEGOTIATE_UNIX_FD\r\n");
  if (!agreed) return std::unexpected(agreed.error());
  if (*agreed != "AGREE_UNIX_FD") return std::unexpected("the D-Bus bus does not pass descriptors: " + *agreed);
  const std::string begin = "BEGIN\r\n";
  return write_all(fd_.get(), std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(begin.data()), begin.size()),
                   {}, deadline);
}

std::unexpected<std::string> Connection::lose(std::string why) {
  if (broken_text_.empty()) broken_text_ = std::move(why);
  return std::unexpected(broken_text_);
}

std::expected<std::uint32_t, std::string> Connection::send_message(Message message, std::span<const int> fds) {
  if (broken()) return std::unexpected(broken_text_);
  if (fds.size() > kMaxFdsPerMessage) return std::unexpected("a D-Bus message carries at most 253 descriptors");
  message.serial = next_serial_++;
  if (next_serial_ == 0) next_serial_ = 1;
  message.unix_fds = static_cast<std::uint32_t>(fds.size());
  auto bytes = encode_message(message);
  if (!bytes) return std::unexpected(bytes.error());
  if (auto written = write_all(fd_.get(), *bytes, fds, Clock::now() + kSendLimit); !written) {
    return lose(written.error());
  }
  return message.serial;
}

std::expected<void, std::string> Connection::read_some(Clock::time_point deadline) {
  std::uint8_t buffer[65536];
  while (true) {
    iovec io{buffer, sizeof buffer};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFdsPerMessage)];
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd_.get(), &msg, MSG_CMSG_CLOEXEC);
    if (n > 0) {
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
          int received;
          std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
          input_fds_.emplace_back(received);
        }
      }
      if ((msg.msg_flags & MSG_CTRUNC) != 0) return lose("the D-Bus bus sent more descriptors than a message carries");
      input_.insert(input_.end(), buffer, buffer + n);
      return file_messages();
    }
    if (n == 0) return lose("the D-Bus bus closed the connection");
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return lose("reading from the D-Bus bus failed: " + errno_text(errno));
    if (deadline <= Clock::now()) return {};
    const WaitOutcome outcome = wait_readable(fd_.get(), deadline);
    if (outcome == WaitOutcome::stopped) return std::unexpected(std::string(kStoppingText));
    if (outcome == WaitOutcome::late) return {};
  }
}

std::expected<void, std::string> Connection::file_messages() {
  while (true) {
    auto length = message_length(input_);
    if (!length) return lose("the D-Bus bus sent " + length.error());
    if (!*length || input_.size() < **length) return {};
    auto message = decode_message(std::span(input_).first(**length));
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(**length));
    if (!message) return lose("the D-Bus bus sent " + message.error());
    if (message->unix_fds > input_fds_.size()) return lose("the D-Bus bus sent a message without its descriptors");
    Received received{std::move(*message), {}};
    for (std::uint32_t i = 0; i < received.message.unix_fds; ++i) {
      received.fds.push_back(std::move(input_fds_.front()));
      input_fds_.pop_front();
    }
    switch (received.message.type) {
      case MessageType::method_return:
      case MessageType::error: replies_.push_back(std::move(received)); break;
      case MessageType::signal: signals_.push_back(std::move(received)); break;
      case MessageType::method_call: calls_.push_back(std::move(received)); break;
    }
  }
}

std::expected<Received, std::string> Connection::call(const Call& call, std::chrono::milliseconds limit,
                                                      std::span<const int> fds) {
  const auto deadline = Clock::now() + limit;
  Message m;
  m.type = MessageType::method_call;
  m.destination = call.destination;
  m.path = call.path;
  m.interface = call.interface;
  m.member = call.member;
  m.body = call.arguments;
  auto serial = send_message(std::move(m), fds);
  if (!serial) return std::unexpected(serial.error());
  while (true) {
    auto it = std::ranges::find_if(replies_, [&](const Received& r) { return r.message.reply_serial == *serial; });
    if (it != replies_.end()) {
      Received reply = std::move(*it);
      replies_.erase(it);
      if (reply.message.type == MessageType::error) {
        std::string text = reply.message.error_name;
        if (!reply.message.body.empty() && reply.message.body[0].code() == 's') {
          text += ": " + reply.message.body[0].as_string();
        }
        return std::unexpected(text);
      }
      return reply;
    }
    if (Clock::now() >= deadline) {
      return std::unexpected(call.destination + " did not answer " + call.interface + "." + call.member +
                             " within " + std::to_string(limit.count()) + " ms");
    }
    if (auto read = read_some(deadline); !read) return std::unexpected(read.error());
  }
}

std::expected<void, std::string> Connection::post(Message message, std::span<const int> fds) {
  auto serial = send_message(std::move(message), fds);
  if (!serial) return std::unexpected(serial.error());
  return {};
}

std::expected<void, std::string> Connection::send(const Call& call) {
  Message m;
  m.type = MessageType::method_call;
  m.flags = kNoReplyExpected;
  m.destination = call.destination;
  m.path = call.path;
  m.interface = call.interface;
  m.member = call.member;
  m.body = call.arguments;
  return post(std::move(m), {});
}

std::expected<void, std::string> Connection::add_match(std::string_view rule, std::chrono::milliseconds limit) {
  auto reply = call({"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
                     {Value::string(rule)}},
                    limit);
  if (!reply) return std::unexpected(reply.error());
  return {};
}

std::expected<void, std::string> Connection::poll() {
  if (broken()) return std::unexpected(broken_text_);
  return read_some(Clock::time_point::min());
}

std::expected<Received, std::string> Connection::wait_for_signal(const std::function<bool(const Message&)>& wanted,
                                                                 std::chrono::milliseconds limit) {
  return wait_in(signals_, wanted, limit, "signal");
}

std::expected<Received, std::string> Connection::wait_for_call(const std::function<bool(const Message&)>& wanted,
                                                               std::chrono::milliseconds limit) {
  return wait_in(calls_, wanted, limit, "call");
}

std::expected<Received, std::string> Connection::wait_in(std::deque<Received>& queue,
                                                         const std::function<bool(const Message&)>& wanted,
                                                         std::chrono::milliseconds limit, std::string_view what) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    auto it = std::ranges::find_if(queue, [&](const Received& r) { return wanted(r.message); });
    if (it != queue.end()) {
      Received found = std::move(*it);
      queue.erase(it);
      return found;
    }
    if (broken()) return std::unexpected(broken_text_);
    if (Clock::now() >= deadline) {
      return std::unexpected("the awaited D-Bus " + std::string(what) + " did not come within " +
                             std::to_string(limit.count()) + " ms");
    }
    if (auto read = read_some(deadline); !read) return std::unexpected(read.error());
  }
}

std::expected<void, std::string> Connection::reply(const Message& call, std::vector<Value> values,
                                                   std::span<const int> fds) {
  Message m;
  m.type = MessageType::method_return;
  m.flags = kNoReplyExpected;
  m.reply_serial = call.serial;
  m.destination = call.sender;
  m.body = std::move(values);
  return post(std::move(m), fds);
}

std::expected<void, std::string> Connection::reply_error(const Message& call, std::string_view name,
                                                         std::string_view text) {
  Message m;
  m.type = MessageType::error;
  m.flags = kNoReplyExpected;
  m.reply_serial = call.serial;
  m.destination = call.sender;
  m.error_name = name;
  m.body = {Value::string(text)};
  return post(std::move(m), {});
}

std::expected<void, std::string> Connection::emit(std::string_view path, std::string_view interface,
                                                  std::string_view member, std::vector<Value> values) {
  Message m;
  m.type = MessageType::signal;
  m.flags = kNoReplyExpected;
  m.path = path;
  m.interface = interface;
  m.member = member;
  m.body = std::move(values);
  return post(std::move(m), {});
}

}  // namespace zelvan::dbus

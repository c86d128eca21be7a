// A client connection to a D-Bus bus over a unix socket: the EXTERNAL authentication with
// descriptor passing agreed, method calls waited for within a time limit, signals and calls
// from others kept until the caller looks at them (a compositor script may call back), and
// descriptors sent and received beside messages. Single-threaded,
// like everything that talks to the desktop; waits end early when the process is stopping.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native/linux/dbus/dbus_message.h"

namespace zelvan::dbus {

// A descriptor owned by whoever holds it.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd();

  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A message as it arrived, with the descriptors it carried (in the order its 'h' values
// index them).
struct Received {
  Message message;
  std::vector<OwnedFd> fds;
};

// A method call to make.
struct Call {
  std::string destination;
  std::string path;
  std::string interface;
  std::string member;
  std::vector<Value> arguments;
};

// The socket path of a bus address ("unix:path=/run/user/1000/bus", "unix:abstract=...": an
// abstract name begins with a NUL byte), from the first of its ';'-separated entries that
// names one; fails for an address with none.
std::expected<std::string, std::string> socket_path_of_address(std::string_view address);

class Connection {
 public:
  // Connects and authenticates within `limit`, and says Hello to the bus.
  static std::expected<std::unique_ptr<Connection>, std::string> open(std::string_view address,
                                                                       std::chrono::milliseconds limit);
  // The bus DBUS_SESSION_BUS_ADDRESS names.
  static std::expected<std::unique_ptr<Connection>, std::string> open_session(std::chrono::milliseconds limit);

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // The name the bus gave this connection (":1.42").
  const std::string& unique_name() const { return unique_name_; }
  // Lost: the bus closed the socket or sent what no bus sends. Every use then fails.
  bool broken() const { return !broken_text_.empty(); }

  // Calls and waits for the reply within `limit`; an error reply fails with "{error name}:
  // {its message}". `fds` travel with the call, for its 'h' arguments.
  std::expected<Received, std::string> call(const Call& call, std::chrono::milliseconds limit,
                                            std::span<const int> fds = {});
  // Sends a call whose reply nobody waits for (it asks for none).
  std::expected<void, std::string> send(const Call& call);
  // Asks the bus to route signals matching `rule` here.
  std::expected<void, std::string> add_match(std::string_view rule, std::chrono::milliseconds limit);

  // Reads what arrived, without waiting.
  std::expected<void, std::string> poll();
  // Waits until a signal for which `wanted` holds has arrived, and takes it out of the queue
  // (signals before it stay). Fails at the limit, or when the connection is lost.
  std::expected<Received, std::string> wait_for_signal(const std::function<bool(const Message&)>& wanted,
                                                       std::chrono::milliseconds limit);
  // The same for method calls made to this connection.
  std::expected<Received, std::string> wait_for_call(const std::function<bool(const Message&)>& wanted,
                                                     std::chrono::milliseconds limit);
  // The signals that arrived and nobody took, oldest first.
  std::deque<Received>& signals() { return signals_; }

  // Answers `call` with `values` (and descriptors for their 'h' values), or with an error.
  std::expected<void, std::string> reply(const Message& call, std::vector<Value> values,
                                         std::span<const int> fds = {});
  std::expected<void, std::string> reply_error(const Message& call, std::string_view name, std::string_view text);
  // Broadcasts a signal from `path`.
  std::expected<void, std::string> emit(std::string_view path, std::string_view interface, std::string_view member,
                                        std::vector<Value> values);

 private:
  explicit Connection(int fd) : fd_(fd) {}

  std::expected<void, std::string> authenticate(std::chrono::steady_clock::time_point deadline);
  std::expected<std::uint32_t, std::string> send_message(Message message, std::span<const int> fds);
  // send_message for a message whose reply nobody waits for.
  std::expected<void, std::string> post(Message message, std::span<const int> fds);
  // Reads once from the socket, waiting until `deadline` for something to read (not at all
  // for a deadline in the past), and files the messages it completes.
  std::expected<void, std::string> read_some(std::chrono::steady_clock::time_point deadline);
  std::expected<void, std::string> file_messages();
  std::expected<Received, std::string> wait_in(std::deque<Received>& queue,
                                               const std::function<bool(const Message&)>& wanted,
                                               std::chrono::milliseconds limit, std::string_view what);
  std::unexpected<std::string> lose(std::string why);

  OwnedFd fd_;
  std::uint32_t next_serial_ = 1;
  std::string unique_name_;
  std::string broken_text_;
  std::vector<std::uint8_t> input_;
  std::deque<OwnedFd> input_fds_;
  std::deque<Received> replies_;
  std::deque<Received> signals_;
  std::deque<Received> calls_;
};

}  // namespace zelvan::dbus

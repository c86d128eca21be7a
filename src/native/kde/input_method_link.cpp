#include "native/kde/input_method_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zelvan::kde {
namespace {

// The input method answers once KWin has handled its commit.
constexpr int kAnswerMs = 3000;

std::string not_running_text(const std::string& path) {
  return "the project's input method is not running (no socket " + path +
         "): run scripts/kde-session-setup.sh before-compositor with this server's path, then log in "
         "again, and keep zelvan-desktop's input method as Plasma's virtual keyboard";
}

}  // namespace

std::expected<std::string, std::string> input_method_socket_path() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::unexpected("XDG_RUNTIME_DIR is not set");
  return std::string(runtime) + "/zelvan-desktop-input-method";
}

std::vector<std::uint8_t> commit_frame(std::string_view utf8) {
  const auto size = static_cast<std::uint32_t>(utf8.size());
  std::vector<std::uint8_t> frame(4 + utf8.size());
  for (int i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(size >> (8 * i));
  if (!utf8.empty()) std::memcpy(frame.data() + 4, utf8.data(), utf8.size());
  return frame;
}

std::expected<void, std::string> commit_through_input_method(std::string_view utf8) {
  auto path = input_method_socket_path();
  if (!path) return std::unexpected(path.error());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path->size() >= sizeof address.sun_path) return std::unexpected("the input method's socket path is too long");
  std::memcpy(address.sun_path, path->c_str(), path->size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected("cannot make a socket for the input method");
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return std::unexpected(not_running_text(*path));
  }
  const auto frame = commit_frame(utf8);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected("the input method closed its socket");
    sent += static_cast<std::size_t>(n);
  }
  pollfd p{fd, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&p, 1, kAnswerMs);
  } while (ready < 0 && errno == EINTR);
  char answer = 0;
  if (ready <= 0 || read(fd, &answer, 1) != 1) return std::unexpected("the input method did not answer");
  if (answer == kNoTextField) return std::unexpected("no text field has the focus for the input method");
  if (answer != kCommitted) return std::unexpected("the input method answered what it never answers");
  return {};
}

}  // namespace zelvan::kde

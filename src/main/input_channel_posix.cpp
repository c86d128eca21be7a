#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "main/input_channel.h"

namespace zelvan {

struct InputChannel::State {
  int fd;
  int stop_fd;
};

InputChannel::InputChannel(int fd, int stop_fd) : state_(std::make_shared<State>(State{fd, stop_fd})) {}
InputChannel::~InputChannel() = default;

InputChannel::Wait InputChannel::wait(std::optional<std::chrono::milliseconds> timeout) {
  if (state_->stop_fd < 0 && !timeout) return Wait::readable;
  pollfd fds[2] = {{state_->fd, POLLIN, 0}, {state_->stop_fd, POLLIN, 0}};
  const nfds_t count = state_->stop_fd < 0 ? 1 : 2;
  for (;;) {
    const int ready = ::poll(fds, count, timeout ? static_cast<int>(timeout->count()) : -1);
    if (ready == 0) return Wait::timed_out;
    if (ready > 0) break;
    if (errno != EINTR) return Wait::readable;  // the read reports what is wrong
  }
  return count < 2 || (fds[1].revents & POLLIN) == 0 ? Wait::readable : Wait::stopped;
}

std::expected<std::size_t, int> InputChannel::read(std::span<char> into) {
  const ssize_t n = ::read(state_->fd, into.data(), into.size());
  if (n < 0) return std::unexpected(errno);
  return static_cast<std::size_t>(n);
}

bool write_all(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace zelvan

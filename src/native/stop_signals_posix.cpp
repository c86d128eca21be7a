// SIGTERM, SIGINT and SIGHUP, and the waits on descriptors that they end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "native/stop_request.h"
#include "native/stop_signals.h"

namespace zelvan {
namespace {

StopRequest* signalled_stop = nullptr;
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free state");
static_assert(std::atomic<std::int64_t>::is_always_lock_free,
              "the handler may only touch lock-free state");

// A signal close behind the first (Ctrl-C reaches the whole process group, and the client adds
// its SIGTERM) must not cut the teardown short; only one after its bound, when it is stuck.
void on_stop_signal(int signal_number) {
  if (signalled_stop == nullptr) return;
  if (signalled_stop->teardown_overrun()) _exit(128 + signal_number);
  signalled_stop->request();
}

}  // namespace

bool open_wake_pipe(int fds[2]) noexcept {
  if (::pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    ::fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
  }
  return true;
}

void close_wake_pipe(const int fds[2]) noexcept {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) ::close(fds[i]);
  }
}

void write_wake_byte(int fd) noexcept {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

// CLOCK_MONOTONIC, which clock_gettime reads safely inside a signal handler.
std::int64_t monotonic_ns() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void stop_on_signals(StopRequest& stop) {
  signalled_stop = &stop;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read or write returns EINTR, and the loop looks at the flag.
  action.sa_flags = 0;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

bool display_waits_stopped() noexcept {
  return signalled_stop != nullptr && signalled_stop->ends_waits();
}

WaitOutcome wait_readable(int fd, StopRequest::TimePoint deadline) {
  const StopRequest* stop = signalled_stop;
  if (stop != nullptr) {
    if (stop->ends_waits()) return WaitOutcome::stopped;
    deadline = stop->wait_deadline(deadline);
  }
  // poll passes over a negative descriptor: no stop, or the teardown, which ignores it.
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop != nullptr ? stop->wait_fd() : -1, POLLIN, 0}};
  while (true) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return WaitOutcome::late;
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      if (stop != nullptr && stop->ends_waits()) return WaitOutcome::stopped;
      continue;
    }
    if ((fds[1].revents & POLLIN) != 0) return WaitOutcome::stopped;
    // Readable, or an error on the descriptor that the caller's next read reports.
    if (ready != 0) return WaitOutcome::ready;
  }
}

}  // namespace zelvan

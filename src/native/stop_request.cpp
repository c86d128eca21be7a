#include "native/stop_request.h"

#include <cerrno>

#include "native/stop_signals.h"

namespace zelvan {

StopRequest::StopRequest() {
  if (!open_wake_pipe(pipe_)) pipe_[0] = pipe_[1] = -1;
}

StopRequest::~StopRequest() { close_wake_pipe(pipe_); }

void StopRequest::request() noexcept {
  const int saved_errno = errno;
  requested_.store(true, std::memory_order_relaxed);
  // One byte is enough: it is never read, so the descriptor stays readable.
  if (pipe_[1] >= 0) write_wake_byte(pipe_[1]);
  errno = saved_errno;
}

void StopRequest::begin_teardown(std::chrono::nanoseconds bound) noexcept {
  teardown_deadline_ = std::chrono::steady_clock::now() + bound;
  teardown_end_ns_.store(monotonic_ns() + bound.count(), std::memory_order_relaxed);
}

bool StopRequest::teardown_overrun() const noexcept {
  const std::int64_t end = teardown_end_ns_.load(std::memory_order_relaxed);
  if (end == 0) return false;
  const int saved_errno = errno;
  const bool overrun = monotonic_ns() >= end;
  errno = saved_errno;
  return overrun;
}

}  // namespace zelvan

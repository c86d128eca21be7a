// A request to end the process, made by SIGTERM, SIGINT or SIGHUP (an assistant application
// ends its child so, and a terminal that closes sends the other two; Ctrl-C in a terminal
// sends SIGINT to the whole process group, and the client may add its SIGTERM a moment
// later). The handler only sets a flag and makes a descriptor readable; the request thread
// checks the flag between events and waits on the descriptor, so a long gesture stops within
// an event, a pause or a wait for input or for the display server ends at once, and the
// teardown (releasing held input, giving back borrowed key codes) runs on the request thread.
// On Windows the console's control events stand for the signals (stop_signals_windows.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvan {

// Why an operation gave up: the process is stopping.
inline constexpr std::string_view kStoppingText = "the server is stopping";

class StopRequest {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;
  ~StopRequest();

  // Safe inside a signal handler.
  void request() noexcept;
  bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
  // Readable once a stop has been requested, and from then on (-1 if no pipe could be made;
  // the flag still works).
  int wake_fd() const noexcept { return pipe_[0]; }

  // The teardown begins and has `bound` from now. Waits on the display server then no longer
  // end at the stop (they would end at once, and the teardown needs the server) but by the
  // end of the bound; a stop signal after it finds the teardown stuck and ends the process.
  // Called on the request thread.
  void begin_teardown(std::chrono::nanoseconds bound) noexcept;
  // Whether the teardown has begun and used up its bound. Safe inside a signal handler.
  bool teardown_overrun() const noexcept;

  // For a wait on the display server, on the request thread: whether it is to end at once (a
  // stop before the teardown), the descriptor that ends it when readable (-1 during the
  // teardown), and the latest it may last given its own deadline.
  bool ends_waits() const noexcept { return requested() && !teardown_deadline_; }
  int wait_fd() const noexcept { return teardown_deadline_ ? -1 : pipe_[0]; }
  TimePoint wait_deadline(TimePoint own) const noexcept {
    return teardown_deadline_ && *teardown_deadline_ < own ? *teardown_deadline_ : own;
  }

 private:
  std::atomic<bool> requested_{false};
  // The end of the teardown's bound in CLOCK_MONOTONIC nanoseconds, which a signal handler can
  // read; 0 until the teardown begins.
  std::atomic<std::int64_t> teardown_end_ns_{0};
  std::optional<TimePoint> teardown_deadline_;
  int pipe_[2] = {-1, -1};
};

// Makes SIGTERM, SIGINT and SIGHUP (on Windows, the console's control events) request `stop`.
// Further such signals change nothing until the teardown has used up its bound; one after that
// ends the process at once. The handlers stay installed for the life of the process, so `stop`
// must too.
void stop_on_signals(StopRequest& stop);

// Waits on the display server, deep in the back ends, go by the stop that stop_on_signals was
// given (none without it: only their own deadlines end them).

// Whether such waits end at once now: a stop before the teardown.
bool display_waits_stopped() noexcept;

enum class WaitOutcome { ready, late, stopped };

// Waits until `fd` is readable or `deadline` passes (POSIX systems only: the Windows back end
// waits on no descriptor). A stop ends the wait: before the teardown at once (`stopped`),
// during it by the end of its bound (`late`).
WaitOutcome wait_readable(int fd, StopRequest::TimePoint deadline);

}  // namespace zelvan

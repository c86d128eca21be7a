// The time source of gestures and of the input teardown, which also says whether the process
// has been asked to stop, so that gestures stop between events, and hears when the teardown
// begins. Unit tests use a fake that records pauses and moves time instead of sleeping.
#pragma once

#include <chrono>

#include "native/stop_request.h"

namespace zelvan {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  // Pauses are short (tens of milliseconds), so they are not cut short by a stop request.
  virtual void sleep_for(Duration d) = 0;
  virtual bool stop_requested() = 0;
  // The teardown begins and ends within `bound`: see StopRequest::begin_teardown.
  virtual void begin_teardown(Duration bound) = 0;
};

class SystemClock final : public Clock {
 public:
  explicit SystemClock(StopRequest& stop) : stop_(stop) {}
  TimePoint now() override;
  void sleep_for(Duration d) override;
  bool stop_requested() override { return stop_.requested(); }
  void begin_teardown(Duration bound) override { stop_.begin_teardown(bound); }

 private:
  StopRequest& stop_;
};

}  // namespace zelvan

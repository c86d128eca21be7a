// The time source of gestures and of the input teardown. Unit tests use a fake that records
// pauses and moves time instead of sleeping.
#pragma once

#include <chrono>

namespace zelvan {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  virtual void sleep_for(Duration d) = 0;
};

class SystemClock final : public Clock {
 public:
  TimePoint now() override;
  void sleep_for(Duration d) override;
};

}  // namespace zelvan

#include "native/clock.h"

#include <thread>

namespace zelvan {

Clock::TimePoint SystemClock::now() { return std::chrono::steady_clock::now(); }

void SystemClock::sleep_for(Duration d) { std::this_thread::sleep_for(d); }

}  // namespace zelvan

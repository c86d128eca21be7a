// What a stop request needs of its system: a pipe whose read end becomes readable, a clock
// that a signal handler may read, and the stop signals themselves (stop_signals_posix.cpp,
// stop_signals_windows.cpp).
#pragma once

#include <cstdint>

namespace zelvan {

// Both ends in `fds`, never inherited by a child; false when none could be made.
bool open_wake_pipe(int fds[2]) noexcept;
void close_wake_pipe(const int fds[2]) noexcept;
// Safe inside a signal handler.
void write_wake_byte(int fd) noexcept;
// A monotonic clock in nanoseconds, safe inside a signal handler.
std::int64_t monotonic_ns() noexcept;

}  // namespace zelvan

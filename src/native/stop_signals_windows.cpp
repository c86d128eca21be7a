// The console's control events stand for the stop signals: Ctrl-C and Ctrl-Break, the console
// window closing, the user logging off and the system shutting down. Windows runs the handler
// on a thread of its own, not as an interrupt, so it may do more than a POSIX handler; it
// still only requests the stop, so that the teardown runs on the request thread.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "native/stop_request.h"
#include "native/stop_signals.h"

namespace zelvan {
namespace {

StopRequest* signalled_stop = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  if (signalled_stop == nullptr) return FALSE;
  if (signalled_stop->teardown_overrun()) ExitProcess(STATUS_CONTROL_C_EXIT);
  signalled_stop->request();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // After the other events the system ends the process as soon as the handler returns: it
  // returns only when the system's own time limit for it is up, and the process has usually
  // ended before, with its keys and buttons released.
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool open_wake_pipe(int fds[2]) noexcept { return _pipe(fds, 64, _O_BINARY | _O_NOINHERIT) == 0; }

void write_wake_byte(int fd) noexcept {
  const char byte = 1;
  [[maybe_unused]] const int written = _write(fd, &byte, 1);
}

// A thread may be blocked reading the pipe (the line loop waits on it so): it gets its byte
// first, since closing a handle that a synchronous read is pending on need not end the read.
void close_wake_pipe(const int fds[2]) noexcept {
  if (fds[1] >= 0) write_wake_byte(fds[1]);
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) _close(fds[i]);
  }
}

std::int64_t monotonic_ns() noexcept {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  const std::int64_t seconds = now.QuadPart / frequency.QuadPart;
  const std::int64_t rest = now.QuadPart % frequency.QuadPart;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / frequency.QuadPart;
}

void stop_on_signals(StopRequest& stop) {
  signalled_stop = &stop;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool display_waits_stopped() noexcept {
  return signalled_stop != nullptr && signalled_stop->ends_waits();
}

}  // namespace zelvan

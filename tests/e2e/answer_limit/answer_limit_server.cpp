// The server as main() puts it together, on the X11 back end with the wait for each answer of
// the X server limited to the seconds given as the one argument. The grab test waits that
// limit out at each step; with the users' 3 s it would spend most of its time waiting.
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "main/stdio_loop.h"
#include "native/clock.h"
#include "native/stop_request.h"
#include "native/x11/x11_desktop.h"
#include "server/session.h"

int main(int argc, char** argv) {
  int seconds = 0;
  const char* end = argc == 2 ? argv[1] + std::strlen(argv[1]) : nullptr;
  if (argc != 2 || std::from_chars(argv[1], end, seconds).ptr != end || seconds <= 0) {
    std::fputs("usage: x11-answer-limit-server SECONDS\n", stderr);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  zelvan::StopRequest stop;
  zelvan::stop_on_signals(stop);
  zelvan::SystemClock clock(stop);
  auto desktop = zelvan::x11::make_x11_desktop(std::chrono::seconds(seconds));
  zelvan::ServerSession session(*desktop, clock);
  zelvan::serve_stdio(session, 0, 1, stop.wake_fd());
  return 0;
}

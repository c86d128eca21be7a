// zelvan-desktop: an MCP server on stdin/stdout that lets an AI assistant see and drive
// the desktop.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/version.h"
#include "main/stdio_loop.h"
#include "native/clock.h"
#include "native/platform.h"
#include "native/stop_request.h"
#include "server/session.h"

namespace {

std::string name_and_version() {
  return std::string(zelvan::kServerName) + " " + zelvan::kServerVersion;
}

bool has_argument(int argc, char** argv, const char* long_form, const char* short_form) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], long_form) == 0 || std::strcmp(argv[i], short_form) == 0) return true;
  }
  return false;
}

int print_line(const std::string& line) {
  if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("zelvan-desktop: cannot write to standard output");
    return 1;
  }
  return 0;
}

// A descriptor of 0, 1 or 2 that is closed would be taken by the next one opened, the X
// connection say, and replies would then be written into the X protocol stream.
void fill_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that closes its end must make our write fail, not end the process: the loop
  // then stops quietly, and a version or help line that cannot be written is reported.
  std::signal(SIGPIPE, SIG_IGN);

  if (has_argument(argc, argv, "--version", "-V")) return print_line(name_and_version() + "\n");
  if (has_argument(argc, argv, "--help", "-h")) {
    return print_line(name_and_version() +
                      ": MCP server over stdio (newline-delimited JSON-RPC). Run it from an MCP client.\n");
  }

  fill_standard_descriptors();
  zelvan::StopRequest stop;
  zelvan::stop_on_signals(stop);
  zelvan::SystemClock clock(stop);
  auto desktop = zelvan::make_platform_desktop();
  zelvan::ServerSession session(*desktop, clock);
  zelvan::serve_stdio(session, 0, 1, stop.wake_fd());
  return 0;
}

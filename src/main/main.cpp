// zelvan-desktop: an MCP server on stdin/stdout that lets an AI assistant see and drive
// the desktop.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/version.h"
#include "main/standard_streams.h"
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

}  // namespace

int main(int argc, char** argv) {
  // Before the version or help line, so that one that cannot be written is reported.
  zelvan::set_up_standard_streams();

  if (has_argument(argc, argv, "--version", "-V")) return print_line(name_and_version() + "\n");
  if (has_argument(argc, argv, "--help", "-h")) {
    return print_line(name_and_version() +
                      ": MCP server over stdio (newline-delimited JSON-RPC). Run it from an MCP client.\n");
  }

  zelvan::fill_standard_descriptors();
  zelvan::StopRequest stop;
  zelvan::stop_on_signals(stop);
  zelvan::SystemClock clock(stop);
  auto desktop = zelvan::make_platform_desktop();
  zelvan::ServerSession session(*desktop, clock);
  zelvan::serve_stdio(session, 0, 1, stop.wake_fd());
  return 0;
}

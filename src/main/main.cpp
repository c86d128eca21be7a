// zelvan-desktop: an MCP server on stdin/stdout that lets an AI assistant see and drive
// the desktop.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "main/stdio_loop.h"
#include "native/clock.h"
#include "native/platform.h"
#include "server/server_state.h"

namespace {

constexpr const char* kVersionLine = "zelvan-desktop 0.1.0\n";
constexpr const char* kHelpLine =
    "zelvan-desktop 0.1.0: MCP server over stdio (newline-delimited JSON-RPC). Run it from an MCP client.\n";

bool has_argument(int argc, char** argv, const char* long_form, const char* short_form) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], long_form) == 0 || std::strcmp(argv[i], short_form) == 0) return true;
  }
  return false;
}

int print_line(const char* line) {
  if (std::fputs(line, stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("zelvan-desktop: cannot write to standard output");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that closes its end must make our write fail, not end the process: the loop
  // then stops quietly, and a version or help line that cannot be written is reported.
  std::signal(SIGPIPE, SIG_IGN);

  if (has_argument(argc, argv, "--version", "-V")) return print_line(kVersionLine);
  if (has_argument(argc, argv, "--help", "-h")) return print_line(kHelpLine);

  zelvan::SystemClock clock;
  auto desktop = zelvan::make_platform_desktop();
  zelvan::ServerState state(*desktop, clock);
  zelvan::serve_stdio(state, 0, 1);
  return 0;
}

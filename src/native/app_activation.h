// Bringing an application to the front with the system's command-line tools: System Events
// through osascript by process id, else `open -a` by name.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "native/desktop.h"

namespace zelvan {

// Starts `argv[0]` through the search path with standard input and output on the null
// device (the protocol stream is ours alone) and standard error shared, and waits for it.
// True when it started and exited with status 0.
bool run_program_quietly(const std::vector<std::string>& argv);

using ProgramRunner = std::function<bool(const std::vector<std::string>& argv)>;

// The AppleScript that makes the process with `pid` frontmost.
std::string frontmost_script(std::uint32_t pid);

// Tries osascript by `pid` (when not 0), then `open -a` by `app` (when not empty); fails
// with "could not bring the app to the front".
std::expected<void, std::string> activate_app(const WindowRecord& window, const ProgramRunner& run);

}  // namespace zelvan

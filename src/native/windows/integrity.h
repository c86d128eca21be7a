// Windows drops input that a process sends to a window of a higher integrity level (an elevated
// program, a UAC prompt) without telling it (UIPI). The levels, the rule, and what the server
// says when it applies. Plain C++, so that every platform tests it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelvan::windows {

// The mandatory-label RID of a process token (SECURITY_MANDATORY_*_RID).
using IntegrityLevel = std::uint32_t;

// "Low", "Medium", "High", "System", ... for the level band `level` falls in.
std::string integrity_name(IntegrityLevel level);

// Who is to receive input, as far as the back end could read it.
struct InputTarget {
  std::string app;                        // the image file name of the window's process
  std::optional<IntegrityLevel> level;    // absent when the process could not be asked
};

// Why input from a process at `own` to `target` is dropped; none when it goes through, or when
// the target's level is unknown (the server then cannot tell, and says nothing).
std::optional<std::string> input_blocked(IntegrityLevel own, const InputTarget& target);

}  // namespace zelvan::windows

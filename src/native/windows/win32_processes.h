// What the back end asks about the process behind a window: its image name and its integrity
// level.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "native/windows/integrity.h"

namespace zelvan::windows {

// The image file name of process `pid` ("notepad.exe"); empty when it cannot be asked.
std::string process_image_name(DWORD pid);

std::optional<IntegrityLevel> process_integrity(DWORD pid);
IntegrityLevel own_integrity();

// The process of top-level window `window` as a receiver of input.
InputTarget input_target(HWND window);

// Why input to `window` would be dropped, if the back end can tell that it would.
std::optional<std::string> blocked_input(HWND window);

}  // namespace zelvan::windows

// The top-level windows of the desktop, and bringing one to the front.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "native/desktop.h"

namespace zelvan::windows {

// A window id is its handle: Windows keeps top-level window handles within 32 bits so that
// 32-bit and 64-bit programs can share them, and widens them by sign extension.
HWND window_of_id(std::uint32_t id);
std::uint32_t id_of_window(HWND window);

// The application windows, front-most first (EnumWindows's order).
std::vector<WindowRecord> list_windows();

// Restores `window` if minimised and makes it the foreground window; true when it then is.
bool activate_window(HWND window);

}  // namespace zelvan::windows

// Which top-level windows of EnumWindows are application windows, as the taskbar and Alt-Tab
// choose them, and the application name of a process image. Plain C++, so that every
// platform tests it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvan::windows {

// What the back end read of one top-level window.
struct WindowTraits {
  bool visible = false;
  bool owned = false;        // GetWindow(GW_OWNER) names a window
  std::uint32_t ex_style = 0;  // GWL_EXSTYLE
  bool cloaked = false;      // DWMWA_CLOAKED: on another virtual desktop, or a suspended app's
};

// Visible, not cloaked, and unowned or marked as an app window, but no tool window.
bool is_application_window(const WindowTraits& traits);

// The file name of a process image path ("C:\\Windows\\notepad.exe" gives "notepad.exe").
std::string image_file_name(std::string_view path);

}  // namespace zelvan::windows

// Top-level windows of the X desktop, read through EWMH when a window manager runs and from
// the window tree otherwise, and their activation.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "native/window_rules.h"
#include "native/x11/display_layout.h"
#include "native/x11/x11_session.h"

namespace zelvan::x11 {

// The client windows, front-most first, with geometry in global points; dock and desktop
// windows and those that vanished while they were read are left out. The context names the
// one client that typed keys reach as the only focused window. `monitors` give the
// conversion from root coordinates.
struct WindowScan {
  std::vector<WindowEntry> entries;
  WindowContext context;
};
WindowScan scan_windows(const Session& session, const std::vector<MonitorRect>& monitors);

// Asks the window manager to activate `window` and waits, at most a second, until it has
// made the window active, viewable and not hidden; without one, raises the window and gives
// it the input focus.
std::expected<void, std::string> activate_window(const Session& session, xcb_window_t window);

// Whether a window manager that keeps _NET_ACTIVE_WINDOW names no client of its list as
// active (openbox leaves a closed window there). Such a manager then holds the input focus on
// a window of its own, where typed keys reach no client.
bool window_manager_shows_no_active_client(const Session& session);

// A client's outer frame in root coordinates, from its inner origin there, its size, its
// border and the _NET_FRAME_EXTENTS (left, right, top, bottom) the window manager set.
RectD frame_rect(std::int32_t inner_x, std::int32_t inner_y, std::uint32_t width,
                 std::uint32_t height, std::uint32_t border,
                 const std::vector<std::uint32_t>& frame_extents);

}  // namespace zelvan::x11

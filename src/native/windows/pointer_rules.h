// The numbers of Windows mouse input: absolute positions over the virtual desktop, the buttons'
// flags and wheel amounts. Plain C++, so that every platform tests it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/geometry.h"
#include "native/desktop.h"

namespace zelvan::windows {

// The 0..65535 coordinates that MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK take for a
// point of `desktop` (the virtual desktop, in the same coordinates as the point): Windows maps
// n back to n * (w - 1) / 65535 truncated, so the rounding here lands on the pixel itself.
// Points outside are clamped to the desktop's edge.
struct AbsolutePosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const AbsolutePosition&, const AbsolutePosition&) = default;
};
AbsolutePosition absolute_position(Point point, const Rect& desktop);

// MOUSEEVENTF_* of a button going down or up; `swapped` when the user has swapped the primary
// and secondary buttons (SM_SWAPBUTTON), since injected input is taken as the physical buttons.
std::uint32_t button_flags(MouseButton button, bool down, bool swapped);

// The wheel events of `lines` lines, each a mouseData in WHEEL_DELTA units: positive lines
// scroll the content down (a negative vertical delta) or to the right (a positive horizontal
// one). Many lines go in several events, so that no delta overflows.
std::vector<std::int32_t> wheel_deltas(ScrollAxis axis, std::int32_t lines);

}  // namespace zelvan::windows

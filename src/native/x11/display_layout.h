// Which monitors an X screen has and how they become the display list: pure rules, so the
// choice between RandR and Xinerama and the primary-relative origins are unit-tested.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/desktop.h"

namespace zelvan::x11 {

// One monitor in root-window coordinates (pixels, origin at the root's top-left).
struct MonitorRect {
  std::string name;  // "" when the server gives none
  Rect bounds;
  bool primary = false;
  friend bool operator==(const MonitorRect&, const MonitorRect&) = default;
};

// RandR's monitors when it reports several, Xinerama's heads when RandR reports at most one
// but Xinerama several (nested servers, older drivers), else whichever reports one, else the
// whole screen. Monitors without area are dropped. Exactly one monitor of the result is
// primary: the one flagged, else the first.
std::vector<MonitorRect> choose_monitors(const std::vector<MonitorRect>& randr,
                                         const std::vector<MonitorRect>& xinerama,
                                         const MonitorRect& whole_screen);

// The root position of the primary's top-left corner: global points are root pixels minus
// this, so the primary's corner is the global origin.
Point primary_offset(const std::vector<MonitorRect>& monitors);

// The display list. A display's id is its index in this list; unnamed displays get the
// fallback name for that id. Scale factor 1: X reports pixels only.
std::vector<DisplayInfo> layout_displays(const std::vector<MonitorRect>& monitors);

}  // namespace zelvan::x11

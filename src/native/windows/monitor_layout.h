// From the monitors Windows reports to the displays the tools see. A per-monitor DPI aware
// process gets physical pixels everywhere (monitor rectangles, the cursor, SendInput), with the
// primary monitor's top-left at 0,0 and the others at negative coordinates left of or above
// it: the display's points are those pixels, and its scale factor is the monitor's DPI over 96,
// the "scale" of the Display settings. Plain C++, so that every platform tests it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/desktop.h"

namespace zelvan::windows {

struct MonitorFacts {
  std::string name;  // the monitor's device string; empty when unknown
  Rect bounds;       // rcMonitor
  std::uint32_t dpi = 96;
  bool primary = false;
};

// In the order given, at most kMaxDisplays; an unnamed monitor is "Unknown Monitor {index}".
std::vector<DisplayInfo> layout_displays(const std::vector<MonitorFacts>& monitors);

}  // namespace zelvan::windows

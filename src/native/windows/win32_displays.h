// The monitors of the desktop as Windows reports them to a per-monitor DPI aware process.
#pragma once

#include <vector>

#include "common/geometry.h"
#include "native/windows/monitor_layout.h"

namespace zelvan::windows {

// Makes the process per-monitor DPI aware (v2 where the system has it, else v1), so that
// every coordinate it reads and sends is in physical pixels. Once, before any window call.
void become_dpi_aware();

// EnumDisplayMonitors's monitors, in its order.
std::vector<MonitorFacts> read_monitors();

// The rectangle that holds every monitor (SM_XVIRTUALSCREEN ...).
Rect virtual_desktop();

}  // namespace zelvan::windows

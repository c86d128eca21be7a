#include "native/windows/monitor_layout.h"

#include "native/display_geometry.h"

namespace zelvan::windows {

std::vector<DisplayInfo> layout_displays(const std::vector<MonitorFacts>& monitors) {
  std::vector<DisplayInfo> displays;
  for (const MonitorFacts& monitor : monitors) {
    if (displays.size() == kMaxDisplays) break;
    DisplayInfo info;
    info.index = displays.size();
    info.name = monitor.name.empty() ? fallback_display_name(static_cast<std::uint32_t>(info.index)) : monitor.name;
    info.bounds = monitor.bounds;
    info.physical_width = monitor.bounds.width;
    info.physical_height = monitor.bounds.height;
    info.scale_factor = static_cast<float>(monitor.dpi == 0 ? 96 : monitor.dpi) / 96.0f;
    info.is_primary = monitor.primary;
    displays.push_back(std::move(info));
  }
  return displays;
}

}  // namespace zelvan::windows

#include "native/x11/display_layout.h"

#include <algorithm>
#include <iterator>

#include "native/display_geometry.h"

namespace zelvan::x11 {
namespace {

std::vector<MonitorRect> with_area(const std::vector<MonitorRect>& monitors) {
  std::vector<MonitorRect> kept;
  std::ranges::copy_if(monitors, std::back_inserter(kept),
                       [](const MonitorRect& m) { return m.bounds.has_area(); });
  return kept;
}

void keep_one_primary(std::vector<MonitorRect>& monitors) {
  auto flagged = std::ranges::find_if(monitors, &MonitorRect::primary);
  const auto primary = flagged == monitors.end() ? monitors.begin() : flagged;
  for (auto it = monitors.begin(); it != monitors.end(); ++it) it->primary = it == primary;
}

}  // namespace

std::vector<MonitorRect> choose_monitors(const std::vector<MonitorRect>& randr,
                                         const std::vector<MonitorRect>& xinerama,
                                         const MonitorRect& whole_screen) {
  auto from_randr = with_area(randr);
  auto from_xinerama = with_area(xinerama);
  std::vector<MonitorRect> chosen;
  if (from_randr.size() >= 2 || (from_randr.size() == 1 && from_xinerama.size() < 2)) {
    chosen = std::move(from_randr);
  } else if (!from_xinerama.empty()) {
    chosen = std::move(from_xinerama);
  } else {
    chosen = with_area({whole_screen});
  }
  keep_one_primary(chosen);
  return chosen;
}

Point primary_offset(const std::vector<MonitorRect>& monitors) {
  auto primary = std::ranges::find_if(monitors, &MonitorRect::primary);
  if (primary == monitors.end()) return {};
  return primary->bounds.origin();
}

std::vector<DisplayInfo> layout_displays(const std::vector<MonitorRect>& monitors) {
  const Point offset = primary_offset(monitors);
  std::vector<DisplayInfo> displays;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorRect& m = monitors[i];
    DisplayInfo d;
    d.name = m.name.empty() ? fallback_display_name(static_cast<std::uint32_t>(i)) : m.name;
    d.index = i;
    d.bounds = {m.bounds.x - offset.x, m.bounds.y - offset.y, m.bounds.width, m.bounds.height};
    d.physical_width = m.bounds.width;
    d.physical_height = m.bounds.height;
    d.scale_factor = 1.0f;
    d.is_primary = m.primary;
    displays.push_back(std::move(d));
  }
  return displays;
}

}  // namespace zelvan::x11

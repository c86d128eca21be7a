#include "native/wayland/window_list.h"

#include <algorithm>

namespace zelvan::wayland {
namespace {

// Toplevel indices, front-most first.
std::vector<std::size_t> front_first(const std::vector<ToplevelInfo>& toplevels) {
  std::vector<std::size_t> order(toplevels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    return toplevels[a].activated_at > toplevels[b].activated_at;
  });
  return order;
}

}  // namespace

WindowScan list_windows(const std::vector<ToplevelInfo>& toplevels,
                        const std::optional<std::vector<SwayView>>& views,
                        const std::vector<OutputRecord>& outputs) {
  WindowScan scan;
  for (const DisplayInfo& d : layout_displays(outputs)) {
    scan.context.active_displays.push_back(as_rect_d(d.bounds));
    if (d.is_primary) scan.context.main_display = as_rect_d(d.bounds);
  }
  // foreign-toplevel lists only applications' toplevels. Under a tiling layout a size is the
  // layout's share, not the client's choice; a toplevel without a view has no size at all.
  scan.context.drops_small_windows = false;
  const auto primary = primary_output(outputs);
  const double origin_x = primary ? outputs[*primary].logical.x : 0;
  const double origin_y = primary ? outputs[*primary].logical.y : 0;

  if (views) {
    for (const SwayView& view : *views) {
      if (view.focused && view.pid) scan.context.frontmost_pid = *view.pid;
    }
  }
  std::vector<bool> used(views ? views->size() : 0, false);
  for (std::size_t index : front_first(toplevels)) {
    const ToplevelInfo& toplevel = toplevels[index];
    WindowEntry entry;
    entry.id = toplevel.id;
    entry.title = toplevel.title;
    entry.app = toplevel.app_id;
    entry.on_screen = !toplevel.minimized;
    if (toplevel.activated) scan.context.frontmost_window = toplevel.id;
    for (std::size_t v = 0; views && v < views->size(); ++v) {
      const SwayView& view = (*views)[v];
      if (used[v] || view.app != toplevel.app_id || view.title != toplevel.title) continue;
      used[v] = true;
      entry.pid = view.pid;
      entry.bounds = RectD{view.rect.x - origin_x, view.rect.y - origin_y, view.rect.width, view.rect.height};
      break;
    }
    scan.entries.push_back(std::move(entry));
  }
  return scan;
}

}  // namespace zelvan::wayland

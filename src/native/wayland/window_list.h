// The window list from what foreign-toplevel says of each toplevel and, where the compositor
// is sway, what its tree adds (pid, geometry, focus): a pure rule, unit-tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/wayland/output_layout.h"
#include "native/wayland/sway_tree.h"
#include "native/window_rules.h"

namespace zelvan::wayland {

struct ToplevelInfo {
  std::uint32_t id = 0;
  std::string title;
  std::string app_id;
  bool activated = false;
  bool minimized = false;
  std::uint64_t activated_at = 0;  // 0: never seen activated
};

struct WindowScan {
  std::vector<WindowEntry> entries;
  WindowContext context;
};

// Front-most first, as far as Wayland lets one tell: the latest activated first, then the
// others newest first. `toplevels` come in the order the compositor announced them. Each is
// matched to the first unused sway view of the same app and title; without sway's tree
// (`views` absent) nothing gives geometry or pids, and the activated state decides focus.
// Every toplevel is listed whatever its size.
WindowScan list_windows(const std::vector<ToplevelInfo>& toplevels,
                        const std::optional<std::vector<SwayView>>& views,
                        const std::vector<OutputRecord>& outputs);

}  // namespace zelvan::wayland

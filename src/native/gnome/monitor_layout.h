// The monitors as mutter's DisplayConfig.GetCurrentState describes them, turned into the
// displays the tools report: pure rules over the reply's values, unit-tested.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "native/desktop.h"
#include "native/linux/dbus/dbus_value.h"

namespace zelvan::gnome {

// One logical monitor: where it lies in the layout and what shows it.
struct Monitor {
  std::string connector;  // of its first monitor ("Meta-0", "DP-1"), which screen casts name
  Rect bounds;            // layout coordinates, in the layout's own units
  std::uint32_t physical_width = 0;  // device pixels, as shown (turned by the transform)
  std::uint32_t physical_height = 0;
  bool primary = false;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// The logical monitors of a GetCurrentState reply, in mutter's order; fails on a reply of
// another shape. In the logical layout mode the layout counts logical pixels (a monitor at
// scale 2 is half its mode's size); in the physical one, device pixels.
std::expected<std::vector<Monitor>, std::string> monitors_of_state(std::span<const dbus::Value> reply);

// The displays of `monitors`, their origin at the primary monitor's top-left corner.
std::vector<DisplayInfo> displays_of(const std::vector<Monitor>& monitors);

// The monitor holding global point `at`, if any: its index.
std::optional<std::size_t> monitor_at(const std::vector<DisplayInfo>& displays, Point at);

}  // namespace zelvan::gnome

#include "native/gnome/monitor_layout.h"

#include <cmath>
#include <optional>

#include "native/display_geometry.h"

namespace zelvan::gnome {
namespace {

using dbus::Value;

// DisplayConfig's layout modes.
constexpr std::uint64_t kLogicalLayout = 1;

std::unexpected<std::string> shape_error() {
  return std::unexpected(std::string("mutter's display configuration came in a shape this server does not know"));
}

bool is(const Value& v, std::string_view signature) { return v.type_signature() == signature; }

struct ModeSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The current mode of the monitor whose connector is `connector`.
std::optional<ModeSize> current_mode(const Value& monitors, const std::string& connector) {
  for (const Value& m : monitors.items()) {
    if (m.items()[0].items()[0].as_string() != connector) continue;
    for (const Value& mode : m.items()[1].items()) {
      const Value* current = mode.items()[6].lookup("is-current");
      if (current != nullptr && current->code() == 'b' && current->as_bool()) {
        return ModeSize{static_cast<std::uint32_t>(mode.items()[1].as_int()),
                        static_cast<std::uint32_t>(mode.items()[2].as_int())};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<Monitor>, std::string> monitors_of_state(std::span<const Value> reply) {
  if (reply.size() != 4 || !is(reply[1], "a((ssss)a(siiddada{sv})a{sv})") ||
      !is(reply[2], "a(iiduba(ssss)a{sv})") || !is(reply[3], "a{sv}")) {
    return shape_error();
  }
  const Value* mode = reply[3].lookup("layout-mode");
  const bool logical_layout = mode != nullptr && mode->code() == 'u' && mode->as_uint() == kLogicalLayout;
  std::vector<Monitor> monitors;
  for (const Value& logical : reply[2].items()) {
    const auto& f = logical.items();
    if (f[5].items().empty()) continue;
    Monitor m;
    m.connector = f[5].items()[0].items()[0].as_string();
    const auto size = current_mode(reply[1], m.connector);
    if (!size) continue;  // a monitor that shows nothing now
    // Transforms 1, 3, 5 and 7 turn the monitor by a quarter.
    const bool turned = f[3].as_uint() % 2 == 1;
    m.physical_width = turned ? size->height : size->width;
    m.physical_height = turned ? size->width : size->height;
    const double scale = logical_layout && f[2].as_double() > 0 ? f[2].as_double() : 1.0;
    m.bounds = {static_cast<std::int32_t>(f[0].as_int()), static_cast<std::int32_t>(f[1].as_int()),
                static_cast<std::uint32_t>(std::lround(m.physical_width / scale)),
                static_cast<std::uint32_t>(std::lround(m.physical_height / scale))};
    m.primary = f[4].as_bool();
    monitors.push_back(std::move(m));
  }
  return monitors;
}

std::vector<DisplayInfo> displays_of(const std::vector<Monitor>& monitors) {
  Point origin;
  for (const Monitor& m : monitors) {
    if (m.primary) origin = m.bounds.origin();
  }
  std::vector<DisplayInfo> displays;
  for (const Monitor& m : monitors) {
    DisplayInfo d = display_geometry(static_cast<double>(m.bounds.x) - origin.x,
                                     static_cast<double>(m.bounds.y) - origin.y, m.bounds.width, m.bounds.height,
                                     m.physical_width);
    d.index = displays.size();
    d.name = m.connector.empty() ? fallback_display_name(static_cast<std::uint32_t>(d.index)) : m.connector;
    d.is_primary = m.primary;
    displays.push_back(std::move(d));
  }
  return displays;
}

std::optional<std::size_t> monitor_at(const std::vector<DisplayInfo>& displays, Point at) {
  for (std::size_t i = 0; i < displays.size(); ++i) {
    const Rect& r = displays[i].bounds;
    if (at.x >= r.x && at.y >= r.y && std::int64_t{at.x} < std::int64_t{r.x} + r.width &&
        std::int64_t{at.y} < std::int64_t{r.y} + r.height) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace zelvan::gnome

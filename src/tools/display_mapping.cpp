#include "tools/display_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/numeric.h"
#include "tools/arguments.h"

namespace zelvan {

namespace {

constexpr std::uint32_t kMaxScreenshotSide = 1400;

// One axis of map_point: a screenshot coordinate to a global point on the mapped display.
std::int32_t map_axis(double pixel, std::uint32_t image_size, std::uint32_t point_size,
                      std::int32_t origin) {
  // NaN stays NaN through the clamp and picks the last point below.
  double clamped = pixel;
  if (!std::isnan(pixel)) clamped = std::clamp(pixel, 0.0, static_cast<double>(image_size) - 0.5);
  double scaled = round_half_away_from_zero(
      (static_cast<double>(point_size) / static_cast<double>(image_size)) * clamped);
  const double last = point_size == 0 ? 0.0 : static_cast<double>(point_size) - 1.0;
  scaled = std::isnan(scaled) ? last : std::min(scaled, last);
  // The sum is taken in 64 bits so that an extreme origin saturates instead of wrapping.
  const std::int64_t global = std::int64_t{origin} + saturating_cast<std::int32_t>(scaled);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      global, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void store_mapping(ServerState& state, std::uint64_t chosen, const DisplayInfo& display, ImageSize image,
                   std::optional<std::uint64_t> generation, bool shown) {
  state.screen_mapping = ScreenMapping{display.index, display.bounds, image};
  state.last_display = chosen;
  state.mapped_display = MappedDisplay{display, generation, shown};
}

// map_point's set-up before any screenshot: the default display, as if it had been captured.
std::expected<void, std::string> set_up_implicit_mapping(ServerState& state,
                                                         const std::vector<DisplayInfo>& displays,
                                                         std::optional<std::uint64_t> generation) {
  auto chosen = select_display(state, displays, std::nullopt);
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  const DisplayInfo& display = displays[*chosen];
  store_mapping(state, *chosen, display, screenshot_size(display.physical_width, display.physical_height),
                generation, false);
  return {};
}

// The same display for the client's positions: its place in the list and whether it is
// primary may change, not what the screenshot showed.
bool same_display(const DisplayInfo& a, const DisplayInfo& b) {
  return a.name == b.name && a.bounds == b.bounds && a.physical_width == b.physical_width &&
         a.physical_height == b.physical_height && a.scale_factor == b.scale_factor;
}

// Whether the mapped display is in `displays` as it was mapped; if so, the mapping follows it
// to its entry and takes `generation` as seen.
bool follow_mapped_display(ServerState& state, const std::vector<DisplayInfo>& displays,
                           std::optional<std::uint64_t> generation) {
  MappedDisplay& mapped = *state.mapped_display;
  const auto found = std::ranges::find_if(
      displays, [&](const DisplayInfo& d) { return same_display(d, mapped.display); });
  if (found == displays.end()) return false;
  const auto entry = static_cast<std::uint64_t>(found - displays.begin());
  state.screen_mapping->display = found->index;
  state.last_display = entry;
  mapped.display.index = found->index;
  mapped.generation = generation;
  return true;
}

// A mapping that stands for what the client saw: set up when there is none, checked against
// the displays when the desktop's generation moved since it was made (or it cannot tell).
std::expected<void, std::string> current_mapping(ServerState& state) {
  const auto generation = state.desktop.display_generation();
  if (state.screen_mapping &&
      (!state.mapped_display || (generation && generation == state.mapped_display->generation))) {
    return {};
  }
  auto displays = state.desktop.list_displays();
  if (!displays) return std::unexpected(std::move(displays.error()));
  if (state.screen_mapping) {
    if (follow_mapped_display(state, *displays, generation)) return {};
    if (state.mapped_display->shown) return std::unexpected(std::string(kDisplayChangedText));
    // The client never saw the implicit mapping's display: it maps the default one anew.
  }
  return set_up_implicit_mapping(state, *displays, generation);
}

}  // namespace

std::optional<std::uint64_t> requested_display(const JsonValue& arguments) {
  const auto value = optional_number(arguments, "display");
  if (!value) return std::nullopt;
  // Negative values and NaN become 0, fractions are dropped, huge values saturate.
  return saturating_cast<std::uint64_t>(*value);
}

std::expected<std::uint64_t, std::string> select_display(const ServerState& state,
                                                         const std::vector<DisplayInfo>& displays,
                                                         std::optional<std::uint64_t> requested) {
  if (displays.empty()) return std::unexpected("no displays found");
  if (requested) {
    if (*requested >= displays.size()) {
      return std::unexpected("display " + std::to_string(*requested) + " does not exist (" +
                             std::to_string(displays.size()) + " displays)");
    }
    return *requested;
  }
  // A display removed since the last screenshot leaves a stale index, which is skipped.
  if (state.last_display && *state.last_display < displays.size()) return *state.last_display;
  const auto primary = std::ranges::find_if(displays, &DisplayInfo::is_primary);
  if (primary != displays.end()) return static_cast<std::uint64_t>(primary - displays.begin());
  return 0;
}

ImageSize screenshot_size(std::uint32_t width, std::uint32_t height) {
  const std::uint32_t longest = std::max(width, height);
  if (longest <= kMaxScreenshotSide) return {std::max(width, 1u), std::max(height, 1u)};
  const double factor = static_cast<double>(kMaxScreenshotSide) / static_cast<double>(longest);
  const auto scaled = [factor](std::uint32_t side) {
    return saturating_cast<std::uint32_t>(
        std::max(round_half_away_from_zero(static_cast<double>(side) * factor), 1.0));
  };
  return {scaled(width), scaled(height)};
}

void record_mapping(ServerState& state, std::uint64_t chosen, const DisplayInfo& display,
                    ImageSize image, std::optional<std::uint64_t> generation) {
  store_mapping(state, chosen, display, image, generation, true);
}

std::expected<Point, std::string> map_point(ServerState& state, const JsonValue& arguments,
                                                  std::string_view x_key, std::string_view y_key) {
  // Both coordinates are read first, so that a missing one changes no state.
  const auto x = required_number(arguments, x_key);
  if (!x) return std::unexpected(x.error());
  const auto y = required_number(arguments, y_key);
  if (!y) return std::unexpected(y.error());

  if (auto ready = current_mapping(state); !ready) return std::unexpected(std::move(ready.error()));
  const ScreenMapping& m = *state.screen_mapping;
  return Point{map_axis(*x, m.image.width, m.screen.width, m.screen.x),
               map_axis(*y, m.image.height, m.screen.height, m.screen.y)};
}

}  // namespace zelvan

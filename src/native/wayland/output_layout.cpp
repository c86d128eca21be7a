#include "native/wayland/output_layout.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <limits>

#include "native/display_geometry.h"

namespace zelvan::wayland {
namespace {

std::int32_t pixel_width(const OutputRecord& o) {
  return turns_sideways(capture_orientation(o.transform)) ? o.mode_height : o.mode_width;
}

}  // namespace

Orientation capture_orientation(std::int32_t transform) {
  switch (transform) {
    case WL_OUTPUT_TRANSFORM_90: return Orientation::turned_90;
    case WL_OUTPUT_TRANSFORM_180: return Orientation::turned_180;
    case WL_OUTPUT_TRANSFORM_270: return Orientation::turned_270;
    case WL_OUTPUT_TRANSFORM_FLIPPED: return Orientation::mirrored;
    case WL_OUTPUT_TRANSFORM_FLIPPED_90: return Orientation::turned_90_mirrored;
    case WL_OUTPUT_TRANSFORM_FLIPPED_180: return Orientation::turned_180_mirrored;
    case WL_OUTPUT_TRANSFORM_FLIPPED_270: return Orientation::turned_270_mirrored;
    default: return Orientation::upright;
  }
}

std::optional<std::size_t> primary_output(const std::vector<OutputRecord>& outputs) {
  std::optional<std::size_t> first;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!outputs[i].logical.has_area()) continue;
    if (outputs[i].logical.origin() == Point{}) return i;
    if (!first) first = i;
  }
  return first;
}

std::vector<std::size_t> displayed_outputs(const std::vector<OutputRecord>& outputs) {
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < outputs.size() && kept.size() < kMaxDisplays; ++i) {
    if (outputs[i].logical.has_area()) kept.push_back(i);
  }
  return kept;
}

std::vector<DisplayInfo> layout_displays(const std::vector<OutputRecord>& outputs) {
  const auto primary = primary_output(outputs);
  std::vector<DisplayInfo> displays;
  if (!primary) return displays;
  const Point origin = outputs[*primary].logical.origin();
  for (std::size_t i : displayed_outputs(outputs)) {
    const OutputRecord& o = outputs[i];
    const Rect& r = o.logical;
    // A mode not yet reported counts as one pixel per logical point.
    const std::uint64_t pixels = pixel_width(o) > 0 ? static_cast<std::uint64_t>(pixel_width(o)) : r.width;
    DisplayInfo d = display_geometry(static_cast<double>(r.x) - origin.x, static_cast<double>(r.y) - origin.y,
                                     r.width, r.height, pixels);
    const auto id = static_cast<std::uint32_t>(displays.size());
    d.name = o.name.empty() ? fallback_display_name(id) : o.name;
    d.index = id;
    d.is_primary = i == *primary;
    displays.push_back(std::move(d));
  }
  return displays;
}

std::optional<AbsoluteMotion> absolute_motion(PointerLocation to,
                                              const std::vector<OutputRecord>& outputs) {
  const auto primary = primary_output(outputs);
  if (!primary) return std::nullopt;
  std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
  std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
  for (const OutputRecord& o : outputs) {
    if (!o.logical.has_area()) continue;
    left = std::min<std::int64_t>(left, o.logical.x);
    top = std::min<std::int64_t>(top, o.logical.y);
    right = std::max(right, o.logical.right());
    bottom = std::max(bottom, o.logical.bottom());
  }
  const std::int64_t layout_x = std::int64_t{to.x} + outputs[*primary].logical.x;
  const std::int64_t layout_y = std::int64_t{to.y} + outputs[*primary].logical.y;
  // The compositor maps x / x_extent onto the box, so the last pixel is extent - 1.
  const std::int64_t x = std::clamp(layout_x - left, std::int64_t{0}, right - left - 1);
  const std::int64_t y = std::clamp(layout_y - top, std::int64_t{0}, bottom - top - 1);
  return AbsoluteMotion{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                        static_cast<std::uint32_t>(right - left),
                        static_cast<std::uint32_t>(bottom - top)};
}

}  // namespace zelvan::wayland

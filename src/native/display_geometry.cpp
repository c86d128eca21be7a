#include "native/display_geometry.h"

#include "common/numeric.h"

namespace zelvan {
namespace {

std::uint32_t physical_size(std::uint32_t points, float scale_factor) {
  const float pixels = static_cast<float>(points) * scale_factor;
  return saturating_round<std::uint32_t>(static_cast<double>(pixels));
}

Rect bounds_of(double x, double y, double width, double height) {
  return {saturating_cast<std::int32_t>(x), saturating_cast<std::int32_t>(y),
          saturating_cast<std::uint32_t>(width), saturating_cast<std::uint32_t>(height)};
}

}  // namespace

DisplayInfo display_geometry(double x, double y, double width, double height,
                             std::uint64_t mode_pixel_width) {
  const Rect bounds = bounds_of(x, y, width, height);
  return scaled_display_geometry(
      x, y, width, height, static_cast<float>(mode_pixel_width) / static_cast<float>(bounds.width));
}

DisplayInfo scaled_display_geometry(double x, double y, double width, double height,
                                    float scale_factor) {
  DisplayInfo info;
  info.bounds = bounds_of(x, y, width, height);
  info.scale_factor = scale_factor;
  info.physical_width = physical_size(info.bounds.width, info.scale_factor);
  info.physical_height = physical_size(info.bounds.height, info.scale_factor);
  return info;
}

std::string fallback_display_name(std::uint32_t display_id) {
  return "Unknown Monitor " + std::to_string(display_id);
}

}  // namespace zelvan

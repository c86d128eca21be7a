#include "native/display_geometry.h"

#include "common/numeric.h"

namespace zelvan {
namespace {

std::uint32_t physical_size(std::uint32_t points, float scale_factor) {
  const float pixels = static_cast<float>(points) * scale_factor;
  return saturating_round<std::uint32_t>(static_cast<double>(pixels));
}

}  // namespace

DisplayInfo display_geometry(double x, double y, double width, double height,
                             std::uint64_t mode_pixel_width) {
  DisplayInfo info;
  info.bounds = {saturating_cast<std::int32_t>(x), saturating_cast<std::int32_t>(y),
                 saturating_cast<std::uint32_t>(width), saturating_cast<std::uint32_t>(height)};
  info.scale_factor = static_cast<float>(mode_pixel_width) / static_cast<float>(info.bounds.width);
  info.physical_width = physical_size(info.bounds.width, info.scale_factor);
  info.physical_height = physical_size(info.bounds.height, info.scale_factor);
  return info;
}

std::string fallback_display_name(std::uint32_t display_id) {
  return "Unknown Monitor " + std::to_string(display_id);
}

}  // namespace zelvan

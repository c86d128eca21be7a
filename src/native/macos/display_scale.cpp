#include "native/macos/display_scale.h"

namespace zelvan::macos {

float mode_scale_factor(std::uint64_t mode_pixel_width, std::uint64_t mode_point_width) {
  if (mode_pixel_width == 0) return 0.0f;
  return static_cast<float>(mode_pixel_width) / static_cast<float>(mode_point_width);
}

}  // namespace zelvan::macos

#include "server/image/colour.h"

#include <cstddef>
#include <utility>

namespace zelvan {

RgbImage drop_alpha(RgbaImage&& image) {
  RgbImage rgb{image.width, image.height, std::move(image.pixels)};
  const std::size_t count = std::size_t{rgb.width} * rgb.height;
  std::uint8_t* bytes = rgb.pixels.data();
  // Every write lands at or before the pixel it reads, so compacting forwards is safe.
  for (std::size_t i = 0; i < count; ++i) {
    bytes[i * 3] = bytes[i * 4];
    bytes[i * 3 + 1] = bytes[i * 4 + 1];
    bytes[i * 3 + 2] = bytes[i * 4 + 2];
  }
  rgb.pixels.resize(count * 3);  // shrinking keeps the allocation: no copy
  return rgb;
}

}  // namespace zelvan

#include "support/pixel_rows.h"

namespace zelvan::testing {

RgbaImage noise_image(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : image.pixels) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return image;
}

std::vector<std::uint8_t> rows_in_order(const RgbaImage& image, PixelOrder order, std::size_t padding) {
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  const std::size_t stride = row_bytes + padding;
  std::vector<std::uint8_t> out(image.height * stride, 0xEE);
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t* from = image.pixels.data() + y * row_bytes;
    std::uint8_t* to = out.data() + y * stride;
    for (std::size_t i = 0; i < row_bytes; i += 4) {
      const bool swap = order == PixelOrder::bgrx;
      to[i] = from[i + (swap ? 2 : 0)];
      to[i + 1] = from[i + 1];
      to[i + 2] = from[i + (swap ? 0 : 2)];
      to[i + 3] = from[i + 3];
    }
  }
  return out;
}

std::vector<std::uint8_t> without_alpha(const RgbaImage& image) {
  const std::size_t pixels = std::size_t{image.width} * image.height;
  std::vector<std::uint8_t> rgb(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = image.pixels[i * 4 + c];
  }
  return rgb;
}

}  // namespace zelvan::testing

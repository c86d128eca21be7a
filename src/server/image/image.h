// Pixel buffers handed from stage to stage of the screenshot pipeline. Each stage takes its
// input by value or rvalue, so a buffer is moved along, never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvan {

// Rows top to bottom, `Channels` bytes per pixel, no row padding. `pixels` holds at least
// width × height × Channels bytes; only that prefix is the image.
template <unsigned Channels>
struct Image {
  static constexpr unsigned channels = Channels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  std::size_t row_bytes() const { return std::size_t{width} * Channels; }
  std::size_t byte_count() const { return row_bytes() * height; }
};

using RgbaImage = Image<4>;
using RgbImage = Image<3>;

}  // namespace zelvan

// Pixel buffers handed from stage to stage of the screenshot pipeline. Each stage takes its
// input by value or rvalue, so a buffer is moved along, never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/orientation.h"
#include "common/pixel_order.h"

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

// Rows of four-byte pixels where a capture left them, read in place: `row_bytes` apart
// (at least width × 4), the last row possibly without its padding. `width` and `height` are
// the rows' own; the picture is those rows in `orientation`.
struct PixelRows {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t row_bytes = 0;
  PixelOrder order = PixelOrder::rgbx;
  const std::uint8_t* data = nullptr;
  Orientation orientation = Orientation::upright;

  const std::uint8_t* row(std::size_t y) const { return data + y * row_bytes; }
  std::uint32_t picture_width() const { return turns_sideways(orientation) ? height : width; }
  std::uint32_t picture_height() const { return turns_sideways(orientation) ? width : height; }
};

// Where the picture's pixels lie: pixel (x, y) at origin + x × across + y × down bytes.
struct PictureLayout {
  const std::uint8_t* origin = nullptr;
  std::ptrdiff_t across = 0;
  std::ptrdiff_t down = 0;
};

inline PictureLayout picture_layout(const PixelRows& rows) {
  // One pixel right and one pixel down in the picture, in pixels of the rows, by orientation.
  struct Steps {
    int across_x, across_y, down_x, down_y;
  };
  static constexpr Steps kSteps[] = {
      {1, 0, 0, 1},    // upright
      {0, -1, 1, 0},   // turned_90: the picture's top row is the rows' left column, upwards
      {-1, 0, 0, -1},  // turned_180
      {0, 1, -1, 0},   // turned_270
      {-1, 0, 0, 1},   // mirrored
      {0, 1, 1, 0},    // turned_90_mirrored
      {1, 0, 0, -1},   // turned_180_mirrored
      {0, -1, -1, 0},  // turned_270_mirrored
  };
  const Steps s = kSteps[static_cast<unsigned>(rows.orientation) & 7u];
  const auto pixel = std::ptrdiff_t{4};
  const auto row = static_cast<std::ptrdiff_t>(rows.row_bytes);
  // The picture's top-left pixel is the corner of the rows that both steps lead away from.
  const std::size_t x = s.across_x < 0 || s.down_x < 0 ? rows.width - 1u : 0u;
  const std::size_t y = s.across_y < 0 || s.down_y < 0 ? rows.height - 1u : 0u;
  return {rows.row(y) + x * 4, s.across_x * pixel + s.across_y * row,
          s.down_x * pixel + s.down_y * row};
}

// The rows of a packed RGBA image.
inline PixelRows rows_of(const RgbaImage& image) {
  return {image.width, image.height, image.row_bytes(), PixelOrder::rgbx, image.pixels.data()};
}

}  // namespace zelvan

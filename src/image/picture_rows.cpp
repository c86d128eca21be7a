#include "image/picture_rows.h"

#include <algorithm>
#include <cstring>

namespace zelvan {

namespace {

// Picture rows per tile of a quarter-turned picture: 64 bytes of each capture row.
constexpr std::uint32_t kTileRows = 16;

}  // namespace

void copy_picture_rows(const PixelRows& source, std::uint32_t first, std::uint32_t end,
                       std::uint8_t* out, std::size_t out_row_bytes) {
  const PictureLayout picture = picture_layout(source);
  const std::uint32_t width = source.picture_width();
  if (picture.across == 4 || picture.across == -4) {
    // The picture's rows lie along the capture's, perhaps from right to left.
    for (std::uint32_t y = first; y < end; ++y, out += out_row_bytes) {
      const std::uint8_t* in = picture.origin + std::ptrdiff_t{y} * picture.down;
      if (picture.across == 4) {
        std::memcpy(out, in, std::size_t{width} * 4);
      } else {
        for (std::uint32_t x = 0; x < width; ++x) std::memcpy(out + std::size_t{x} * 4, in - std::ptrdiff_t{x} * 4, 4);
      }
    }
    return;
  }
  // Turned a quarter: the tile's pixels of one capture row lie side by side (down is ±4).
  for (std::uint32_t top = first; top < end; top += kTileRows) {
    const std::uint32_t bottom = std::min(end, top + kTileRows);
    std::uint8_t* tile = out + std::size_t{top - first} * out_row_bytes;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* in = picture.origin + std::ptrdiff_t{x} * picture.across + std::ptrdiff_t{top} * picture.down;
      std::uint8_t* at = tile + std::size_t{x} * 4;
      for (std::uint32_t y = top; y < bottom; ++y, in += picture.down, at += out_row_bytes) std::memcpy(at, in, 4);
    }
  }
}

}  // namespace zelvan

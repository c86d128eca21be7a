#include "image/picture_rows.h"

#include <algorithm>
#include <cstring>

namespace zelvan {

namespace {

// How many capture rows ahead a walk across them fetches: a fresh frame is in memory, not in a
// cache, and the processor's own prefetching does not follow a walk that leaves the page each
// step.
constexpr std::uint32_t kFetchAhead = 8;
constexpr std::ptrdiff_t kLine = 64;

}  // namespace

void copy_picture_rows(const PixelRows& source, std::uint32_t first, std::uint32_t end,
                       std::uint8_t* out, std::size_t out_row_bytes) {
  if (end <= first) return;
  const PictureLayout picture = picture_layout(source);
  const std::uint32_t width = source.picture_width();
  if (picture.across == 4 || picture.across == -4) {
    // The picture's rows lie along the capture's, perhaps from right to left.
    for (std::uint32_t y = first; y < end; ++y, out += out_row_bytes) {
      const std::uint8_t* in = picture.origin + std::ptrdiff_t{y} * picture.down;
      if (picture.across == 4) {
        std::memcpy(out, in, std::size_t{width} * 4);
      } else {
        for (std::uint32_t x = 0; x < width; ++x)
          std::memcpy(out + std::size_t{x} * 4, in - std::ptrdiff_t{x} * 4, 4);
      }
    }
    return;
  }
  // Turned a quarter: each capture row holds the pixel of every requested row side by side
  // (down is ±4), so one walk across the capture's rows reads each once.
  const std::ptrdiff_t last = std::ptrdiff_t{end - first - 1} * picture.down;
  const std::ptrdiff_t low = std::min<std::ptrdiff_t>(0, last);
  const std::ptrdiff_t high = std::max<std::ptrdiff_t>(0, last) + 3;
  for (std::uint32_t x = 0; x < width; ++x) {
    const std::uint8_t* in =
        picture.origin + std::ptrdiff_t{x} * picture.across + std::ptrdiff_t{first} * picture.down;
    if (x + kFetchAhead < width) {
      // Every line of that row's share: a line apart from its first byte, and its last.
      const std::uint8_t* ahead = in + std::ptrdiff_t{kFetchAhead} * picture.across;
      for (std::ptrdiff_t at = low; at < high; at += kLine) __builtin_prefetch(ahead + at);
      __builtin_prefetch(ahead + high);
    }
    std::uint8_t* at = out + std::size_t{x} * 4;
    for (std::uint32_t y = first; y < end; ++y, in += picture.down, at += out_row_bytes)
      std::memcpy(at, in, 4);
  }
}

}  // namespace zelvan

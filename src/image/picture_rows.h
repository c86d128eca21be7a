// The rows of a turned or mirrored picture copied out upright, for the stages whose kernels
// read rows of pixels that lie side by side. A picture turned a quarter has the capture's
// columns for rows: walking one column touches a cache line in every capture row, and rows whose
// length is a multiple of a large power of two (a 2560-pixel row is 10 KiB) all fall into a few
// cache sets; so a run of picture rows is copied at once, each capture row's share read once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image.h"

namespace zelvan {

// Writes rows [first, end) of the picture of `source` to `out`, `out_row_bytes` apart, as
// four-byte pixels in the source's byte order.
void copy_picture_rows(const PixelRows& source, std::uint32_t first, std::uint32_t end,
                       std::uint8_t* out, std::size_t out_row_bytes);

// How many bytes of rows a caller copies out at a time: within the second-level cache, and a
// dozen rows or more of the widest picture.
inline constexpr std::size_t kUprightBytes = 256 * 1024;

// A row length for such copies of `width` pixels that keeps their rows in different cache
// sets: an odd number of 64-byte lines.
constexpr std::size_t upright_row_bytes(std::uint32_t width) {
  return ((std::size_t{width} * 4 + 63) / 64 | 1) * 64;
}

}  // namespace zelvan

// Test images in every layout the pipeline reads: packed RGBA noise, the same pixels as
// B,G,R,X rows with padding, alpha dropped from a packed image, and the picture of rows in an
// orientation. The ones that walk whole images are compiled apart from the tests, with the
// build's optimisation: the tests are built without.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"

namespace zelvan::testing {

// Deterministic noise with every channel different, so a mixed-up channel or tap shows.
RgbaImage noise_image(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

// The image's pixels as rows of `order`, each followed by `padding` bytes of 0xEE.
std::vector<std::uint8_t> rows_in_order(const RgbaImage& image, PixelOrder order, std::size_t padding);

inline PixelRows rows_view(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                           std::uint32_t height, PixelOrder order, std::size_t padding,
                           Orientation orientation = Orientation::upright) {
  return {width, height, std::size_t{width} * 4 + padding, order, bytes.data(), orientation};
}

// The picture of rows in `orientation`, from its definition: a quarter turn clockwise at a
// time, then the mirror.
inline RgbaImage turned(const RgbaImage& image, Orientation orientation) {
  RgbaImage out = image;
  for (unsigned turn = 0; turn < (static_cast<unsigned>(orientation) & 3u); ++turn) {
    // Clockwise: the new row y is the old column y read from the bottom up.
    RgbaImage next{out.height, out.width, std::vector<std::uint8_t>(out.pixels.size())};
    for (std::size_t y = 0; y < next.height; ++y) {
      for (std::size_t x = 0; x < next.width; ++x) {
        const std::size_t from = ((out.height - 1 - x) * out.width + y) * 4;
        std::copy_n(out.pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                    next.pixels.begin() + static_cast<std::ptrdiff_t>((y * next.width + x) * 4));
      }
    }
    out = std::move(next);
  }
  if ((static_cast<unsigned>(orientation) & 4u) != 0) {
    for (std::size_t y = 0; y < out.height; ++y) {
      for (std::size_t x = 0; x < out.width / 2; ++x) {
        std::swap_ranges(
            out.pixels.begin() + static_cast<std::ptrdiff_t>((y * out.width + x) * 4),
            out.pixels.begin() + static_cast<std::ptrdiff_t>((y * out.width + x) * 4 + 4),
            out.pixels.begin() +
                static_cast<std::ptrdiff_t>((y * out.width + out.width - 1 - x) * 4));
      }
    }
  }
  return out;
}

inline constexpr Orientation kOrientations[] = {
    Orientation::upright,
    Orientation::turned_90,
    Orientation::turned_180,
    Orientation::turned_270,
    Orientation::mirrored,
    Orientation::turned_90_mirrored,
    Orientation::turned_180_mirrored,
    Orientation::turned_270_mirrored,
};

inline std::string orientation_name(Orientation orientation) {
  static const char* const names[] = {
      "upright",  "turned_90",          "turned_180",          "turned_270",
      "mirrored", "turned_90_mirrored", "turned_180_mirrored", "turned_270_mirrored"};
  return names[static_cast<unsigned>(orientation) & 7u];
}

std::vector<std::uint8_t> without_alpha(const RgbaImage& image);

}  // namespace zelvan::testing

// Test images in every layout the pipeline reads: packed RGBA noise, the same pixels as
// B,G,R,X rows with padding, alpha dropped from a packed image, and the picture of rows in an
// orientation.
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
inline RgbaImage noise_image(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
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

// The image's pixels as rows of `order`, each followed by `padding` bytes of 0xEE.
inline std::vector<std::uint8_t> rows_in_order(const RgbaImage& image, PixelOrder order,
                                               std::size_t padding) {
  std::vector<std::uint8_t> out;
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.pixels.data() + (y * image.width + x) * 4;
      if (order == PixelOrder::bgrx) {
        out.insert(out.end(), {p[2], p[1], p[0], p[3]});
      } else {
        out.insert(out.end(), p, p + 4);
      }
    }
    out.insert(out.end(), padding, 0xEE);
  }
  return out;
}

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

inline std::vector<std::uint8_t> without_alpha(const RgbaImage& image) {
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < std::size_t{image.width} * image.height; ++i) {
    rgb.insert(rgb.end(), image.pixels.begin() + i * 4, image.pixels.begin() + i * 4 + 3);
  }
  return rgb;
}

}  // namespace zelvan::testing

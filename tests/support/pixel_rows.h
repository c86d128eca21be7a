// Test images in every layout the pipeline reads: packed RGBA noise, the same pixels as
// B,G,R,X rows with padding, and alpha dropped from a packed image. Compiled apart from the
// tests, with the build's optimisation: they are built without, and these walk whole images.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace zelvan::testing {

// Deterministic noise with every channel different, so a mixed-up channel or tap shows.
RgbaImage noise_image(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

// The image's pixels as rows of `order`, each followed by `padding` bytes of 0xEE.
std::vector<std::uint8_t> rows_in_order(const RgbaImage& image, PixelOrder order, std::size_t padding);

inline PixelRows rows_view(const std::vector<std::uint8_t>& bytes, std::uint32_t width,
                           std::uint32_t height, PixelOrder order, std::size_t padding) {
  return {width, height, std::size_t{width} * 4 + padding, order, bytes.data()};
}

std::vector<std::uint8_t> without_alpha(const RgbaImage& image);

}  // namespace zelvan::testing

// Colour conversion between pipeline stages.
#pragma once

#include <cstdint>

#include "image/cpu_features.h"
#include "image/image.h"

namespace zelvan {

// Writes rows [first, end) of the picture of `source` (its rows in their orientation) as packed
// R,G,B bytes to `out`, the first of them.
// The fourth byte of each pixel is dropped without blending: a pixel with alpha 0 keeps its
// colour.
void copy_rgb_rows(const PixelRows& source, std::uint32_t first, std::uint32_t end,
                   std::uint8_t* out, Kernel kernel = fastest_kernel());

}  // namespace zelvan

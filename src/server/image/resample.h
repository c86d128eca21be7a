// Downscaling (or upscaling) of RGBA images with the separable triangle filter.
#pragma once

#include <cstdint>

#include "server/image/image.h"

namespace zelvan {

// Resamples `source` to width × height (both at least 1) with the tent filter of support 1,
// widened by the reduction factor: columns first, then rows, in 32-bit floats, each channel
// clamped to 0 … 255 and rounded half away from zero.
RgbaImage resample_tent(const RgbaImage& source, std::uint32_t width, std::uint32_t height);

}  // namespace zelvan

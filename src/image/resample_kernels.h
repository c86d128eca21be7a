// The inner loops of the tent resampler, portable and AVX2, which give the same bits: every
// value sees the same float multiplications and additions in the same order, and a padding
// tap adds a product of zero, which changes no sum of non-negative terms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image.h"

namespace zelvan::resample_detail {

// out[e] = Σ rows[t][e] × weights[t] over t = 0 … taps − 1, summed from 0 in that order.
void vertical_portable(const std::uint8_t* const* rows, const float* weights, std::size_t taps,
                       std::size_t count, float* out);
void vertical_avx2(const std::uint8_t* const* rows, const float* weights, std::size_t taps,
                   std::size_t count, float* out);

// One target row from one row of float pixels (four floats each, read with `padded_taps`
// pixels of zeros after its end).
struct HorizontalPass {
  std::uint32_t width = 0;
  std::uint32_t padded_taps = 0;
  const std::uint32_t* first = nullptr;       // per target pixel
  const std::uint32_t* count = nullptr;       // per target pixel, unpadded
  const std::uint32_t* weight_offset = nullptr;
  const float* weights = nullptr;             // unpadded, at weight_offset
  const float* pair_weights = nullptr;        // see TentResampler::pair_weights_
  PixelOrder order = PixelOrder::rgbx;
};
void horizontal_portable(const float* row, const HorizontalPass& pass, std::uint8_t* out);
void horizontal_avx2(const float* row, const HorizontalPass& pass, std::uint8_t* out);

// Clamped to 0 … 255 and rounded half away from zero; exact for the clamped range, since
// v + 0.5 needs no rounding in double.
inline std::uint8_t to_channel(float v) {
  const float clamped = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
  return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(clamped) + 0.5));
}

}  // namespace zelvan::resample_detail

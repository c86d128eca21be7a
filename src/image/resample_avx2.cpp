// The AVX2 kernels of the tent resampler: eight float lanes, multiplications and additions
// kept apart (no fused multiply-add), rounding as the portable kernel rounds.
// A universal macOS build compiles this file for each of its slices; only the x86-64 one has
// these kernels.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

#include "image/resample_kernels.h"

namespace zelvan::resample_detail {

namespace {

__m256 widen(const std::uint8_t* bytes) {
  return _mm256_cvtepi32_ps(
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes))));
}

// Clamped, then truncated and raised by one where the fraction is at least a half: the same
// integer as truncating v + 0.5 in double, without leaving float (v − trunc(v) is exact).
__m256i round_channels(__m256 v) {
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  const __m256i truncated = _mm256_cvttps_epi32(v);
  const __m256 fraction = _mm256_sub_ps(v, _mm256_cvtepi32_ps(truncated));
  const __m256 up = _mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  return _mm256_sub_epi32(truncated, _mm256_castps_si256(up));
}

// Target pixels x and x + 1 (four lanes each); pixel x + 1 may be past the row's end, then
// it reads pixel x's floats with the zero weights of its padding.
__m256 pixel_pair(const float* row, const HorizontalPass& pass, std::uint32_t x) {
  const float* a = row + std::size_t{pass.first[x]} * 4;
  const float* b = x + 1 < pass.width ? row + std::size_t{pass.first[x + 1]} * 4 : a;
  const float* w = pass.pair_weights + std::size_t{x / 2} * pass.padded_taps * 8;
  __m256 acc = _mm256_setzero_ps();
  for (std::uint32_t t = 0; t < pass.padded_taps; ++t) {
    const __m256 in = _mm256_loadu2_m128(b + t * 4, a + t * 4);
    acc = _mm256_add_ps(acc, _mm256_mul_ps(in, _mm256_loadu_ps(w + t * 8)));
  }
  return acc;
}

}  // namespace

void vertical_avx2(const std::uint8_t* const* rows, const float* weights, std::size_t taps,
                   std::size_t count, float* out) {
  std::size_t e = 0;
  for (; e + 32 <= count; e += 32) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (std::size_t t = 0; t < taps; ++t) {
      const __m256 w = _mm256_set1_ps(weights[t]);
      const std::uint8_t* in = rows[t] + e;
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(widen(in), w));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(widen(in + 8), w));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(widen(in + 16), w));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(widen(in + 24), w));
    }
    _mm256_storeu_ps(out + e, a0);
    _mm256_storeu_ps(out + e + 8, a1);
    _mm256_storeu_ps(out + e + 16, a2);
    _mm256_storeu_ps(out + e + 24, a3);
  }
  for (; e + 8 <= count; e += 8) {
    __m256 acc = _mm256_setzero_ps();
    for (std::size_t t = 0; t < taps; ++t) {
      acc = _mm256_add_ps(acc, _mm256_mul_ps(widen(rows[t] + e), _mm256_set1_ps(weights[t])));
    }
    _mm256_storeu_ps(out + e, acc);
  }
  for (; e < count; ++e) {
    float acc = 0.0f;
    for (std::size_t t = 0; t < taps; ++t) acc += static_cast<float>(rows[t][e]) * weights[t];
    out[e] = acc;
  }
}

void horizontal_avx2(const float* row, const HorizontalPass& pass, std::uint8_t* out) {
  // Four pixels pack to bytes in the order x, x + 2, x + 1, x + 3; pick red, green, blue.
  const __m128i pick = pass.order == PixelOrder::bgrx
                           ? _mm_setr_epi8(2, 1, 0, 10, 9, 8, 6, 5, 4, 14, 13, 12, -1, -1, -1, -1)
                           : _mm_setr_epi8(0, 1, 2, 8, 9, 10, 4, 5, 6, 12, 13, 14, -1, -1, -1, -1);
  std::uint32_t x = 0;
  for (; x + 4 <= pass.width; x += 4, out += 12) {
    const __m256i words = _mm256_packus_epi32(round_channels(pixel_pair(row, pass, x)),
                                              round_channels(pixel_pair(row, pass, x + 2)));
    const __m128i bytes = _mm_shuffle_epi8(
        _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)),
        pick);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
    const auto last = static_cast<std::uint32_t>(_mm_extract_epi32(bytes, 2));
    std::memcpy(out + 8, &last, 4);
  }
  const int red = pass.order == PixelOrder::bgrx ? 2 : 0;
  for (; x < pass.width; x += 2) {
    alignas(32) std::int32_t channels[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(channels),
                       round_channels(pixel_pair(row, pass, x)));
    for (std::uint32_t p = 0; p < 2 && x + p < pass.width; ++p) {
      *out++ = static_cast<std::uint8_t>(channels[p * 4 + red]);
      *out++ = static_cast<std::uint8_t>(channels[p * 4 + 1]);
      *out++ = static_cast<std::uint8_t>(channels[p * 4 + 2 - red]);
    }
  }
}

}  // namespace zelvan::resample_detail

#endif  // defined(__x86_64__)

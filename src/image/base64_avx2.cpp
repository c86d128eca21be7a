// Base64 with AVX2, 24 bytes into 32 characters a step: a byte shuffle and two multiplies
// split each group of three bytes into four 6-bit values, and one shuffle of offsets turns
// the values into the alphabet's characters.
// A universal macOS build compiles this file for each of its slices; only the x86-64 one has
// these kernels.
#if defined(__x86_64__)
#include <immintrin.h>

#include "image/base64_kernels.h"

namespace zelvan::base64_detail {

namespace {

// Each 128-bit lane holds 12 input bytes at 0 … 11.
__m256i six_bit_values(__m256i in) {
  const __m256i spread = _mm256_shuffle_epi8(
      in, _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1, 10, 11, 9, 10, 7, 8,
                          6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
  const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(spread, _mm256_set1_epi32(0x0fc0fc00)),
                                          _mm256_set1_epi32(0x04000040));
  const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(spread, _mm256_set1_epi32(0x003f03f0)),
                                         _mm256_set1_epi32(0x01000010));
  return _mm256_or_si256(high, low);
}

// 0 … 25 → 'A' …, 26 … 51 → 'a' …, 52 … 61 → '0' …, 62 → '+', 63 → '/'.
__m256i characters(__m256i values) {
  const __m256i offsets =
      _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65, 71, -4,
                       -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
  __m256i index = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
  index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
  return _mm256_add_epi8(values, _mm256_shuffle_epi8(offsets, index));
}

}  // namespace

std::size_t encode_groups_avx2(const std::uint8_t* in, std::size_t n, char* out) {
  std::size_t done = 0;
  // Each step reads 28 bytes (two lanes of 16 from 0 and 12) and takes 24.
  for (; done + 28 <= n; done += 24, out += 32) {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(in + done + 12),
                                              reinterpret_cast<const __m128i*>(in + done));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), characters(six_bit_values(bytes)));
  }
  return done;
}

}  // namespace zelvan::base64_detail

#endif  // defined(__x86_64__)

// The PNG row filter, 32 bytes at a time: the four candidates and the five sums in one pass,
// Paeth's distances in 16-bit lanes.
// A universal macOS build compiles this file for each of its slices; only the x86-64 one has
// these kernels.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdlib>

#include "image/png_filter_kernels.h"

namespace zelvan::png_filter_detail {

namespace {

// Paeth's choice among a (left), b (above) and c (above left) for 16 bytes widened to words.
__m256i paeth_words(__m256i a, __m256i b, __m256i c) {
  const __m256i bc = _mm256_sub_epi16(b, c);
  const __m256i ac = _mm256_sub_epi16(a, c);
  const __m256i pa = _mm256_abs_epi16(bc);
  const __m256i pb = _mm256_abs_epi16(ac);
  const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(bc, ac));
  const __m256i b_or_c = _mm256_blendv_epi8(b, c, _mm256_cmpgt_epi16(pb, pc));
  const __m256i not_a = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
  return _mm256_blendv_epi8(a, b_or_c, not_a);
}

__m256i paeth_bytes(__m256i a, __m256i b, __m256i c) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = paeth_words(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                                  _mm256_unpacklo_epi8(c, zero));
  const __m256i high = paeth_words(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                                   _mm256_unpackhi_epi8(c, zero));
  return _mm256_packus_epi16(low, high);
}

// Adds the absolute values of the bytes read as signed to four 64-bit lanes.
__m256i add_magnitudes(__m256i sums, __m256i bytes) {
  return _mm256_add_epi64(sums, _mm256_sad_epu8(_mm256_abs_epi8(bytes), _mm256_setzero_si256()));
}

std::uint32_t lanes_total(__m256i sums) {
  const __m128i pair = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si64(pair) + _mm_extract_epi64(pair, 1));
}

__m256i load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
void store(std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

std::uint32_t magnitude(std::uint8_t byte) {
  return static_cast<std::uint32_t>(std::abs(static_cast<std::int8_t>(byte)));
}

}  // namespace

void filter_row_avx2(const std::uint8_t* raw, const std::uint8_t* prior, std::size_t n,
                     std::uint8_t* out, std::uint8_t* scratch) {
  std::uint8_t* const sub = scratch;
  std::uint8_t* const up = sub + n;
  std::uint8_t* const average = up + n;
  std::uint8_t* const paeth = average + n;
  std::uint32_t sums[5] = {0, 0, 0, 0, 0};
  const auto add_scalar = [&](std::size_t i, int a, int b, int c) {
    const FilteredByte f = filter_byte(raw[i], a, b, c);
    sub[i] = f.sub;
    up[i] = f.up;
    average[i] = f.average;
    paeth[i] = f.paeth;
    sums[0] += magnitude(raw[i]);
    sums[1] += magnitude(f.sub);
    sums[2] += magnitude(f.up);
    sums[3] += magnitude(f.average);
    sums[4] += magnitude(f.paeth);
  };
  // The first pixel has no left neighbour, which counts as zero.
  std::size_t i = 0;
  for (; i < n && i < kBytesPerPixel; ++i) add_scalar(i, 0, prior[i], 0);

  __m256i none_sum = _mm256_setzero_si256(), sub_sum = none_sum, up_sum = none_sum,
          average_sum = none_sum, paeth_sum = none_sum;
  const __m256i ones = _mm256_set1_epi8(1);
  for (; i + 32 <= n; i += 32) {
    const __m256i x = load(raw + i);
    const __m256i a = load(raw + i - kBytesPerPixel);
    const __m256i b = load(prior + i);
    const __m256i c = load(prior + i - kBytesPerPixel);
    // avg_epu8 rounds up; the filter's mean rounds down.
    const __m256i mean =
        _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(_mm256_xor_si256(a, b), ones));
    const __m256i s = _mm256_sub_epi8(x, a);
    const __m256i u = _mm256_sub_epi8(x, b);
    const __m256i m = _mm256_sub_epi8(x, mean);
    const __m256i p = _mm256_sub_epi8(x, paeth_bytes(a, b, c));
    store(sub + i, s);
    store(up + i, u);
    store(average + i, m);
    store(paeth + i, p);
    none_sum = add_magnitudes(none_sum, x);
    sub_sum = add_magnitudes(sub_sum, s);
    up_sum = add_magnitudes(up_sum, u);
    average_sum = add_magnitudes(average_sum, m);
    paeth_sum = add_magnitudes(paeth_sum, p);
  }
  sums[0] += lanes_total(none_sum);
  sums[1] += lanes_total(sub_sum);
  sums[2] += lanes_total(up_sum);
  sums[3] += lanes_total(average_sum);
  sums[4] += lanes_total(paeth_sum);
  for (; i < n; ++i) {
    add_scalar(i, raw[i - kBytesPerPixel], prior[i], prior[i - kBytesPerPixel]);
  }
  const std::uint8_t* const candidates[5] = {raw, sub, up, average, paeth};
  write_best(candidates, sums, n, out);
}

}  // namespace zelvan::png_filter_detail

#endif  // defined(__x86_64__)

// Four pixels at a time: one byte shuffle picks red, green and blue in order.
// A universal macOS build compiles this file for each of its slices; only the x86-64 one has
// these kernels.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

#include "image/colour_kernels.h"

namespace zelvan::colour_detail {

void rgb_row_avx2(const std::uint8_t* in, std::size_t pixels, PixelOrder order,
                  std::uint8_t* out) {
  const __m128i pick = order == PixelOrder::bgrx
                           ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                           : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  std::size_t x = 0;
  for (; x + 4 <= pixels; x += 4, in += 16, out += 12) {
    const __m128i rgb =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), pick);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), rgb);
    const auto last = static_cast<std::uint32_t>(_mm_extract_epi32(rgb, 2));
    std::memcpy(out + 8, &last, 4);
  }
  rgb_row_portable(in, pixels - x, order, out);
}

}  // namespace zelvan::colour_detail

#endif  // defined(__x86_64__)

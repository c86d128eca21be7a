#include "image/colour.h"

#include "image/colour_kernels.h"

namespace zelvan {

namespace {

// Pixels `across` bytes apart; inlined with 4 for the portable row kernel.
inline void rgb_pixels(const std::uint8_t* in, std::ptrdiff_t across, std::size_t pixels,
                       PixelOrder order, std::uint8_t* out) {
  const int red = order == PixelOrder::bgrx ? 2 : 0;
  for (std::size_t x = 0; x < pixels; ++x, in += across, out += 3) {
    out[0] = in[red];
    out[1] = in[1];
    out[2] = in[2 - red];
  }
}

}  // namespace

namespace colour_detail {

void rgb_row_portable(const std::uint8_t* in, std::size_t pixels, PixelOrder order,
                      std::uint8_t* out) {
  rgb_pixels(in, 4, pixels, order, out);
}

}  // namespace colour_detail

void copy_rgb_rows(const PixelRows& source, std::uint32_t first, std::uint32_t end,
                   std::uint8_t* out, Kernel kernel) {
  const auto row =
      ZELVAN_PICK_KERNEL(kernel, colour_detail::rgb_row_portable, colour_detail::rgb_row_avx2);
  const PictureLayout picture = picture_layout(source);
  const std::uint32_t width = source.picture_width();
  const std::uint8_t* in = picture.origin + std::ptrdiff_t{first} * picture.down;
  for (std::uint32_t y = first; y < end; ++y, in += picture.down, out += std::size_t{width} * 3) {
    // A turned or mirrored picture's rows are read pixel by pixel where they lie.
    if (picture.across == 4) {
      row(in, width, source.order, out);
    } else {
      rgb_pixels(in, picture.across, width, source.order, out);
    }
  }
}

}  // namespace zelvan

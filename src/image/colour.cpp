#include "image/colour.h"

#include <algorithm>
#include <vector>

#include "image/colour_kernels.h"
#include "image/picture_rows.h"

namespace zelvan {

namespace colour_detail {

void rgb_row_portable(const std::uint8_t* in, std::size_t pixels, PixelOrder order,
                      std::uint8_t* out) {
  const int red = order == PixelOrder::bgrx ? 2 : 0;
  for (std::size_t x = 0; x < pixels; ++x, in += 4, out += 3) {
    out[0] = in[red];
    out[1] = in[1];
    out[2] = in[2 - red];
  }
}

}  // namespace colour_detail

void copy_rgb_rows(const PixelRows& source, std::uint32_t first, std::uint32_t end,
                   std::uint8_t* out, Kernel kernel) {
  const auto row =
      ZELVAN_PICK_KERNEL(kernel, colour_detail::rgb_row_portable, colour_detail::rgb_row_avx2);
  const PictureLayout picture = picture_layout(source);
  const std::uint32_t width = source.picture_width();
  if (picture.across == 4) {
    for (std::uint32_t y = first; y < end; ++y, out += std::size_t{width} * 3) {
      row(picture.origin + std::ptrdiff_t{y} * picture.down, width, source.order, out);
    }
    return;
  }
  // A turned or mirrored picture: a run of rows at a time copied out upright, then converted.
  const std::size_t upright_bytes = upright_row_bytes(width);
  const auto run =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, kUprightBytes / upright_bytes));
  std::vector<std::uint8_t> upright(upright_bytes * std::min(run, end - first));
  for (std::uint32_t top = first; top < end; top += run) {
    const std::uint32_t bottom = std::min(end, top + run);
    copy_picture_rows(source, top, bottom, upright.data(), upright_bytes);
    for (std::uint32_t y = top; y < bottom; ++y, out += std::size_t{width} * 3) {
      row(upright.data() + std::size_t{y - top} * upright_bytes, width, source.order, out);
    }
  }
}

}  // namespace zelvan

// Downscaling (or upscaling) with the separable triangle filter, from rows of four-byte
// pixels (read in place, in their capture's byte order and orientation) to a packed RGB image
// of the picture as its user sees it.
#pragma once

#include <cstdint>
#include <vector>

#include "image/cpu_features.h"
#include "image/image.h"

namespace zelvan {

// The taps of one size change, made once and shared by the threads that resample its rows.
// The filter is the tent of support 1, widened by the reduction factor: columns first, then
// rows, in 32-bit floats, each channel clamped to 0 … 255 and rounded half away from zero.
class TentResampler {
 public:
  // Sizes at least 1 each; the source's are its picture's (PixelRows::picture_width, ...).
  TentResampler(std::uint32_t source_width, std::uint32_t source_height, std::uint32_t width,
                std::uint32_t height, Kernel kernel = fastest_kernel());

  // Writes target rows [first, end) as packed R,G,B bytes to `out`, the first of them.
  void resample_rows(const PixelRows& source, std::uint32_t first, std::uint32_t end,
                     std::uint8_t* out) const;

  // How many target rows, from the top, read only the first `source_rows` rows of the
  // picture: what can be made while the rest of a capture is still arriving.
  std::uint32_t rows_ready(std::uint32_t source_rows) const;

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // Per target sample: the first source sample it reads, how many, and where their
  // normalised weights start.
  struct TapTable {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> count;
    std::vector<std::uint32_t> weight_offset;
    std::vector<float> weights;
    std::uint32_t max_count = 0;
  };

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  Kernel kernel_;
  TapTable columns_;  // target rows from source rows
  TapTable rows_;     // target columns from source columns
  // The horizontal taps of every two neighbouring target pixels, padded with zero weights to
  // max_count, each weight repeated for the four bytes of its pixel: the AVX2 kernel's form.
  std::vector<float> pair_weights_;
};

// The whole image on the calling thread.
RgbImage resample_tent(const PixelRows& source, std::uint32_t width, std::uint32_t height,
                       Kernel kernel = fastest_kernel());

}  // namespace zelvan

#include "native/capture_packing.h"

#include <bit>
#include <cstring>

namespace zelvan {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

// B,G,R,A bytes read as a little-endian word become R,G,B,A by swapping bytes 0 and 2.
// Whole words keep the loop free of byte shuffles, so it vectorises with plain shifts.
static_assert(std::endian::native == std::endian::little, "the pixel swap assumes little endian");

void bgra_row_to_rgba(const std::uint8_t* __restrict in, std::uint8_t* __restrict out,
                      std::size_t pixels) {
  for (std::size_t x = 0; x < pixels; ++x) {
    std::uint32_t v;
    std::memcpy(&v, in + x * kBytesPerPixel, kBytesPerPixel);
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(out + x * kBytesPerPixel, &v, kBytesPerPixel);
  }
}

std::string short_buffer_text(std::size_t length, std::uint32_t width, std::uint32_t height,
                              std::size_t bytes_per_row) {
  return "the raw pixel buffer could not be turned into an RGBA image (" + std::to_string(length) +
         " bytes for " + std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
         std::to_string(bytes_per_row) + " bytes per row)";
}

}  // namespace

std::expected<CapturedImage, std::string> pack_bgra_rows(std::span<const std::uint8_t> data,
                                                         std::uint32_t width, std::uint32_t height,
                                                         std::size_t bytes_per_row) {
  const std::size_t row_bytes = std::size_t{width} * kBytesPerPixel;
  if (bytes_per_row == 0 || bytes_per_row < row_bytes) {
    return std::unexpected("the capture's rows of " + std::to_string(bytes_per_row) +
                           " bytes cannot hold " + std::to_string(width) + " pixels");
  }
  // Every row must hold its pixels; the padding after the last one may be cut short.
  if (height > 0 && (data.size() / bytes_per_row < height - 1 ||
                     data.size() - (height - 1) * bytes_per_row < row_bytes)) {
    return std::unexpected(short_buffer_text(data.size(), width, height, bytes_per_row));
  }
  CapturedImage image{width, height, std::vector<std::uint8_t>(row_bytes * height)};
  for (std::size_t y = 0; y < height; ++y) {
    bgra_row_to_rgba(data.data() + y * bytes_per_row, image.pixels.data() + y * row_bytes, width);
  }
  return image;
}

std::string fallback_display_name(std::uint32_t display_id) {
  return "Unknown Monitor " + std::to_string(display_id);
}

}  // namespace zelvan

#include "image/png.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "image/deflate_library.h"

namespace zelvan {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
constexpr std::size_t kIhdrLength = 13;
constexpr std::size_t kIdatStart = kSignature.size() + kChunkOverhead + kIhdrLength;
static_assert(kPngStreamOffset == kIdatStart + 8);

void put_u32(std::uint8_t* out, std::uint32_t v) {
  out[0] = static_cast<std::uint8_t>(v >> 24);
  out[1] = static_cast<std::uint8_t>(v >> 16);
  out[2] = static_cast<std::uint8_t>(v >> 8);
  out[3] = static_cast<std::uint8_t>(v);
}

// Fills in the length, type and CRC around `length` data bytes that already sit at
// chunk + 8; the CRC goes right after them.
void seal_chunk(std::uint8_t* chunk, std::string_view type, std::size_t length) {
  put_u32(chunk, static_cast<std::uint32_t>(length));
  std::memcpy(chunk + 4, type.data(), 4);
  put_u32(chunk + 8 + length, crc32_of(chunk + 4, length + 4));
}

}  // namespace

std::expected<void, std::string> check_png_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::unexpected("the image has no pixels");
  if (width > kMaxPngChunkBytes || height > kMaxPngChunkBytes) {
    return std::unexpected("the image is too large for PNG");
  }
  return {};
}

void seal_png(std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height,
              std::size_t stream, std::size_t max_idat_bytes) {
  max_idat_bytes = std::clamp<std::size_t>(max_idat_bytes, 1, kMaxPngChunkBytes);
  const std::size_t chunks = (stream + max_idat_bytes - 1) / max_idat_bytes;
  png.resize(kIdatStart + stream + chunks * kChunkOverhead + kChunkOverhead);
  std::memcpy(png.data(), kSignature.data(), kSignature.size());
  std::uint8_t* ihdr = png.data() + kSignature.size();
  put_u32(ihdr + 8, width);
  put_u32(ihdr + 12, height);
  // Depth 8, truecolour, deflate, adaptive filtering, no interlacing.
  const std::uint8_t ihdr_rest[] = {8, 2, 0, 0, 0};
  std::memcpy(ihdr + 16, ihdr_rest, sizeof ihdr_rest);
  seal_chunk(ihdr, "IHDR", kIhdrLength);
  // Last piece first, so that no piece is overwritten before it has moved.
  for (std::size_t k = chunks; k-- > 0;) {
    const std::size_t offset = k * max_idat_bytes;
    const std::size_t length = std::min(max_idat_bytes, stream - offset);
    std::uint8_t* chunk = png.data() + kIdatStart + offset + k * kChunkOverhead;
    std::memmove(chunk + 8, png.data() + kPngStreamOffset + offset, length);
    seal_chunk(chunk, "IDAT", length);
  }
  seal_chunk(png.data() + png.size() - kChunkOverhead, "IEND", 0);
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(RgbImage image,
                                                                 std::size_t max_idat_bytes) {
  if (auto size = check_png_size(image.width, image.height); !size) {
    return std::unexpected(size.error());
  }
  if (image.pixels.size() < image.byte_count()) {
    return std::unexpected("the pixel buffer is shorter than the image");
  }
  std::vector<std::uint8_t> scanlines = filter_rows(image);
  std::vector<std::uint8_t>().swap(image.pixels);

  const std::size_t bound = zlib_stream_bound(scanlines.size());
  std::vector<std::uint8_t> png(kPngStreamOffset + bound);
  const std::size_t stream = compress_zlib_stream(scanlines, png.data() + kPngStreamOffset, bound);
  if (stream == 0) return std::unexpected("deflate compression failed");
  std::vector<std::uint8_t>().swap(scanlines);
  seal_png(png, image.width, image.height, stream, max_idat_bytes);
  return png;
}

}  // namespace zelvan

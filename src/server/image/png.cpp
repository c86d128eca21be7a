#include "server/image/png.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace zelvan {

namespace {

constexpr std::size_t kBytesPerPixel = RgbImage::channels;
constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kChunkOverhead = 12;  // length, type, CRC
constexpr std::size_t kIhdrLength = 13;
constexpr int kFastestLevel = 1;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
constexpr std::size_t kFilterCount = 5;

std::uint32_t sum_of_signed_magnitudes(const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i)
    sum += static_cast<std::uint32_t>(std::abs(static_cast<std::int8_t>(bytes[i])));
  return sum;
}

std::uint8_t paeth_predictor(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

// Writes the four predicting filters of one row; `prior` is the row above (zeros for the
// first row). The first pixel has no left neighbour, which counts as zero.
void filter_candidates(const std::uint8_t* __restrict raw, const std::uint8_t* __restrict prior,
                       std::size_t n, std::uint8_t* __restrict sub, std::uint8_t* __restrict up,
                       std::uint8_t* __restrict average, std::uint8_t* __restrict paeth) {
  const std::size_t head = std::min(n, kBytesPerPixel);
  for (std::size_t i = 0; i < head; ++i) {
    sub[i] = raw[i];
    up[i] = static_cast<std::uint8_t>(raw[i] - prior[i]);
    average[i] = static_cast<std::uint8_t>(raw[i] - (prior[i] >> 1));
    paeth[i] = static_cast<std::uint8_t>(raw[i] - prior[i]);
  }
  for (std::size_t i = head; i < n; ++i) {
    const int a = raw[i - kBytesPerPixel];
    const int b = prior[i];
    const int c = prior[i - kBytesPerPixel];
    sub[i] = static_cast<std::uint8_t>(raw[i] - a);
    up[i] = static_cast<std::uint8_t>(raw[i] - b);
    average[i] = static_cast<std::uint8_t>(raw[i] - ((a + b) >> 1));
    paeth[i] = static_cast<std::uint8_t>(raw[i] - paeth_predictor(a, b, c));
  }
}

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
  put_u32(chunk + 8 + length, libdeflate_crc32(0, chunk + 4, length + 4));
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::vector<std::uint8_t> filter_rows(const RgbImage& image) {
  const std::size_t n = image.row_bytes();
  std::vector<std::uint8_t> filtered((n + 1) * image.height);
  // Scratch for the candidates Sub, Up, Average and Paeth, then a zero row above the first.
  std::vector<std::uint8_t> scratch(n * kFilterCount);
  std::uint8_t* const sub = scratch.data();
  std::uint8_t* const up = sub + n;
  std::uint8_t* const average = up + n;
  std::uint8_t* const paeth = average + n;
  const std::uint8_t* const zero_row = paeth + n;

  for (std::size_t y = 0; y < image.height; ++y) {
    const std::uint8_t* raw = image.pixels.data() + y * n;
    const std::uint8_t* prior = y == 0 ? zero_row : raw - n;
    filter_candidates(raw, prior, n, sub, up, average, paeth);
    const std::uint8_t* const candidates[kFilterCount] = {raw, sub, up, average, paeth};
    std::size_t best = kNone;
    std::uint32_t best_sum = sum_of_signed_magnitudes(candidates[kNone], n);
    for (std::size_t f = kSub; f < kFilterCount; ++f) {
      const std::uint32_t sum = sum_of_signed_magnitudes(candidates[f], n);
      if (sum < best_sum) {
        best = f;
        best_sum = sum;
      }
    }
    std::uint8_t* out = filtered.data() + y * (n + 1);
    out[0] = static_cast<std::uint8_t>(best);
    std::memcpy(out + 1, candidates[best], n);
  }
  return filtered;
}

std::expected<std::vector<std::uint8_t>, std::string> encode_png(RgbImage image,
                                                                 std::size_t max_idat_bytes) {
  if (image.width == 0 || image.height == 0) return std::unexpected("the image has no pixels");
  if (image.width > kMaxPngChunkBytes || image.height > kMaxPngChunkBytes) {
    return std::unexpected("the image is too large for PNG");
  }
  if (image.pixels.size() < image.byte_count()) {
    return std::unexpected("the pixel buffer is shorter than the image");
  }
  max_idat_bytes = std::clamp<std::size_t>(max_idat_bytes, 1, kMaxPngChunkBytes);

  std::vector<std::uint8_t> scanlines = filter_rows(image);
  std::vector<std::uint8_t>().swap(image.pixels);

  std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kFastestLevel));
  if (!compressor) return std::unexpected("cannot allocate the deflate compressor");

  // Signature, IHDR, then the compressed stream written straight into the first IDAT.
  const std::size_t idat_start = kSignature.size() + kChunkOverhead + kIhdrLength;
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), scanlines.size());
  std::vector<std::uint8_t> png(idat_start + 8 + bound);
  std::memcpy(png.data(), kSignature.data(), kSignature.size());
  std::uint8_t* ihdr = png.data() + kSignature.size();
  put_u32(ihdr + 8, image.width);
  put_u32(ihdr + 12, image.height);
  // Depth 8, truecolour, deflate, adaptive filtering, no interlacing.
  const std::uint8_t ihdr_rest[] = {8, 2, 0, 0, 0};
  std::memcpy(ihdr + 16, ihdr_rest, sizeof ihdr_rest);
  seal_chunk(ihdr, "IHDR", kIhdrLength);

  const std::size_t stream = libdeflate_zlib_compress(
      compressor.get(), scanlines.data(), scanlines.size(), png.data() + idat_start + 8, bound);
  if (stream == 0) return std::unexpected("deflate compression failed");
  std::vector<std::uint8_t>().swap(scanlines);

  // Split the stream into chunks, moving the pieces back to make room for the chunk
  // headers and CRCs, last piece first.
  const std::size_t chunks = (stream + max_idat_bytes - 1) / max_idat_bytes;
  png.resize(idat_start + stream + chunks * kChunkOverhead + kChunkOverhead);
  for (std::size_t k = chunks; k-- > 0;) {
    const std::size_t offset = k * max_idat_bytes;
    const std::size_t length = std::min(max_idat_bytes, stream - offset);
    std::uint8_t* chunk = png.data() + idat_start + offset + k * kChunkOverhead;
    std::memmove(chunk + 8, png.data() + idat_start + 8 + offset, length);
    seal_chunk(chunk, "IDAT", length);
  }
  seal_chunk(png.data() + png.size() - kChunkOverhead, "IEND", 0);
  return png;
}

}  // namespace zelvan

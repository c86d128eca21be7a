// The deflate library of a build with libdeflate: libdeflate compresses, zlib finds the final
// block of a strip.
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "image/deflate_library.h"

namespace zelvan {

namespace {

constexpr int kFastestLevel = 1;
constexpr int kLevel6 = 6;
constexpr int kWindowBits = 15;

// An empty stored block that is not the final one, from its first byte boundary on: LEN 0,
// NLEN 0xFFFF. Its three header bits (all zero) come before it.
constexpr std::uint8_t kStoredEmpty[] = {0x00, 0x00, 0xFF, 0xFF};

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

}  // namespace

std::uint32_t crc32_of(const std::uint8_t* bytes, std::size_t length) {
  return libdeflate_crc32(0, bytes, length);
}

std::size_t zlib_stream_bound(std::size_t length) { return libdeflate_zlib_compress_bound(nullptr, length); }

std::size_t compress_zlib_stream(std::span<const std::uint8_t> data, std::uint8_t* out, std::size_t room) {
  const Compressor compressor(libdeflate_alloc_compressor(kFastestLevel));
  if (!compressor) return 0;
  return libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out, room);
}

struct Level6Strips::State {
  Compressor compressor;
  z_stream inflater{};  // reads a strip back to find its final block
  bool inflating = false;
  std::vector<std::uint8_t> plain;  // what the inflater writes

  ~State() {
    if (inflating) inflateEnd(&inflater);
  }

  // libdeflate ends every stream with a final block, where an inflater stops. Inflating the
  // strip finds that block's header; clearing its first bit and appending an empty stored
  // block (what a sync flush writes) lets the next strip follow on a byte boundary. The new
  // length, 0 on failure.
  std::size_t continued(std::uint8_t* strip, std::size_t length, std::size_t plain_length) {
    if (!inflating) {
      if (inflateInit2(&inflater, -kWindowBits) != Z_OK) return 0;
      inflating = true;
    } else {
      inflateReset(&inflater);
    }
    plain.resize(plain_length);
    z_stream& z = inflater;
    z.next_in = strip;
    z.avail_in = static_cast<uInt>(length);
    z.next_out = plain.data();
    z.avail_out = static_cast<uInt>(plain_length);
    std::size_t final_header = 0;  // in bits from the strip's start
    unsigned spare = 0;            // bits after the final block's end code, in its last byte
    for (;;) {
      const int status = inflate(&z, Z_BLOCK);
      if (status == Z_STREAM_END) break;
      if (status != Z_OK) return 0;
      // At a block's end data_type has 128 set, and 64 when that block was the final one; its
      // low three bits count the bits of the last byte read that are still unused.
      if ((z.data_type & 128) == 0) continue;
      const unsigned unused = static_cast<unsigned>(z.data_type & 7);
      if ((z.data_type & 64) != 0) {
        spare = unused;
      } else {
        final_header = (length - z.avail_in) * 8 - unused;
      }
    }
    if (z.avail_in != 0 || z.avail_out != 0) return 0;
    strip[final_header / 8] &= static_cast<std::uint8_t>(~(1u << (final_header % 8)));
    // The stored block's header bits (000) take the spare bits, or a byte of their own.
    strip[length - 1] &= static_cast<std::uint8_t>((1u << (8 - spare)) - 1);
    if (spare < 3) strip[length++] = 0;
    std::memcpy(strip + length, kStoredEmpty, sizeof kStoredEmpty);
    return length + sizeof kStoredEmpty;
  }
};

Level6Strips::Level6Strips() : state_(std::make_unique<State>()) {}
Level6Strips::~Level6Strips() = default;

std::size_t Level6Strips::bound(std::size_t length) {
  return libdeflate_deflate_compress_bound(nullptr, length) + 1 + sizeof kStoredEmpty;
}

std::size_t Level6Strips::compress(std::span<const std::uint8_t> strip, bool last, std::uint8_t* out,
                                   std::size_t room) {
  if (!state_->compressor) state_->compressor.reset(libdeflate_alloc_compressor(kLevel6));
  if (!state_->compressor) return 0;
  const std::size_t stream = libdeflate_deflate_compress(state_->compressor.get(), strip.data(), strip.size(),
                                                         out, room - 1 - sizeof kStoredEmpty);
  if (stream == 0 || last) return stream;
  return state_->continued(out, stream, strip.size());
}

}  // namespace zelvan

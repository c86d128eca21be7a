// The deflate library of a build without libdeflate: zlib for everything.
#include <zlib.h>

#include "image/deflate_library.h"

namespace zelvan {

namespace {

constexpr int kLevel6 = 6;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;

}  // namespace

std::uint32_t crc32_of(const std::uint8_t* bytes, std::size_t length) {
  return static_cast<std::uint32_t>(crc32_z(crc32(0, nullptr, 0), bytes, length));
}

std::size_t zlib_stream_bound(std::size_t length) { return compressBound(static_cast<uLong>(length)); }

std::size_t compress_zlib_stream(std::span<const std::uint8_t> data, std::uint8_t* out, std::size_t room) {
  uLongf length = static_cast<uLongf>(room);
  const int status = compress2(out, &length, data.data(), static_cast<uLong>(data.size()), Z_BEST_SPEED);
  return status == Z_OK ? length : 0;
}

struct Level6Strips::State {
  z_stream deflater{};
  bool deflating = false;
  ~State() {
    if (deflating) deflateEnd(&deflater);
  }
};

Level6Strips::Level6Strips() : state_(std::make_unique<State>()) {}
Level6Strips::~Level6Strips() = default;

// A sync flush ends the strip with the empty stored block itself.
std::size_t Level6Strips::bound(std::size_t length) { return length + length / 1000 + 64; }

std::size_t Level6Strips::compress(std::span<const std::uint8_t> strip, bool last, std::uint8_t* out,
                                   std::size_t room) {
  z_stream& z = state_->deflater;
  if (!state_->deflating) {
    if (deflateInit2(&z, kLevel6, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    state_->deflating = true;
  } else {
    deflateReset(&z);
  }
  z.next_in = const_cast<Bytef*>(strip.data());
  z.avail_in = static_cast<uInt>(strip.size());
  z.next_out = out;
  z.avail_out = static_cast<uInt>(room);
  const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  return status == (last ? Z_STREAM_END : Z_OK) && z.avail_in == 0 ? room - z.avail_out : 0;
}

}  // namespace zelvan

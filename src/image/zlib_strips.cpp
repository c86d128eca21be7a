#include "image/zlib_strips.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "common/worker_pool.h"
#include "image/deflate_library.h"

namespace zelvan {

namespace {

constexpr int kZlibLevel = 1;
constexpr int kWindowBits = 15;
constexpr std::size_t kWindowBytes = std::size_t{1} << kWindowBits;
constexpr int kMemoryLevel = 8;

// Each strip's room: the larger of the two coders' bounds.
std::size_t strip_room() {
  const std::size_t zlib = ZlibStrips::kStripBytes + ZlibStrips::kStripBytes / 1000 + 64;
  return std::max(zlib, Level6Strips::bound(ZlibStrips::kStripBytes));
}

}  // namespace

// One thread's compressors, each made on first use and kept.
struct ZlibStrips::Coders {
  z_stream deflater{};  // raw deflate (no zlib header), reset for every strip
  bool deflating = false;
  Level6Strips level6;
  ~Coders() {
    if (deflating) deflateEnd(&deflater);
  }

  // The strip's length at `out`, 0 on failure.
  std::size_t zlib_primed(std::span<const std::uint8_t> data, std::size_t begin, std::size_t length,
                          bool last, std::uint8_t* out, std::size_t room) {
    if (!deflating) {
      if (deflateInit2(&deflater, kZlibLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel,
                       Z_DEFAULT_STRATEGY) != Z_OK) {
        return 0;
      }
      deflating = true;
    }
    z_stream& z = deflater;
    deflateReset(&z);
    if (begin > 0) {
      const std::size_t primer = std::min(begin, kWindowBytes);
      deflateSetDictionary(&z, data.data() + begin - primer, static_cast<uInt>(primer));
    }
    z.next_in = const_cast<Bytef*>(data.data() + begin);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(room);
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    return status == (last ? Z_STREAM_END : Z_OK) && z.avail_in == 0 ? room - z.avail_out : 0;
  }
};

ZlibStrips::ZlibStrips() = default;
ZlibStrips::~ZlibStrips() = default;

std::expected<void, std::string> ZlibStrips::compress(std::span<const std::uint8_t> data,
                                                      WorkerPool& pool,
                                                      std::vector<std::uint8_t>& out,
                                                      StripCoder coder) {
  const std::size_t strips = std::max<std::size_t>(1, (data.size() + kStripBytes - 1) / kStripBytes);
  const std::size_t room = strip_room();
  while (coders_.size() < pool.threads()) coders_.push_back(std::make_unique<Coders>());
  strips_.resize(strips * room);
  std::vector<std::size_t> lengths(strips, 0);
  std::vector<uLong> checksums(strips, 0);

  pool.run(strips, [&](std::size_t k, unsigned thread) {
    Coders& coders = *coders_[thread];
    const std::size_t begin = k * kStripBytes;
    const std::size_t length = std::min(kStripBytes, data.size() - begin);
    const bool last = k + 1 == strips;
    std::uint8_t* at = strips_.data() + k * room;
    lengths[k] = coder == StripCoder::zlib_primed
                     ? coders.zlib_primed(data, begin, length, last, at, room)
                     : coders.level6.compress(data.subspan(begin, length), last, at, room);
    checksums[k] = adler32(adler32(0, nullptr, 0), data.data() + begin, static_cast<uInt>(length));
  });

  std::size_t total = 0;
  for (std::size_t length : lengths) {
    if (length == 0) return std::unexpected("deflate compression failed");
    total += length;
  }
  const std::size_t start = out.size();
  out.resize(start + 2 + total + 4);
  std::uint8_t* at = out.data() + start;
  // Deflate with a 32 KiB window, and the level as a hint (fastest, default); the check bits
  // make the pair a multiple of 31.
  *at++ = 0x78;
  *at++ = coder == StripCoder::zlib_primed ? 0x01 : 0x9C;
  uLong checksum = adler32(0, nullptr, 0);
  for (std::size_t k = 0; k < strips; ++k) {
    std::memcpy(at, strips_.data() + k * room, lengths[k]);
    at += lengths[k];
    const std::size_t length = std::min(kStripBytes, data.size() - k * kStripBytes);
    checksum = adler32_combine(checksum, checksums[k], static_cast<z_off_t>(length));
  }
  for (int shift = 24; shift >= 0; shift -= 8) *at++ = static_cast<std::uint8_t>(checksum >> shift);
  return {};
}

}  // namespace zelvan

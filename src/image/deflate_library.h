// What the PNG encoder asks of its deflate library: a chunk's CRC, a whole zlib stream at the
// fastest level, and one strip at level 6 that does not end its stream. libdeflate serves them
// where the build has it (faster, and denser strips); zlib alone where it has not (mingw-w64,
// for the Windows build, has no libdeflate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zelvan {

std::uint32_t crc32_of(const std::uint8_t* bytes, std::size_t length);

// The room a whole zlib stream of `length` bytes may need.
std::size_t zlib_stream_bound(std::size_t length);
// Writes the zlib stream of `data` at the fastest level to `out`; its length, 0 on failure.
std::size_t compress_zlib_stream(std::span<const std::uint8_t> data, std::uint8_t* out, std::size_t room);

// Level-6 strips of a stream cut into strips (see zlib_strips.h), on one thread; kept between
// strips, since making a coder costs more than a small strip.
class Level6Strips {
 public:
  Level6Strips();
  Level6Strips(const Level6Strips&) = delete;
  Level6Strips& operator=(const Level6Strips&) = delete;
  ~Level6Strips();

  // The room one strip of `length` bytes may need, its stored-block ending included.
  static std::size_t bound(std::size_t length);
  // Writes the raw deflate of `strip` to `out`: the final block when `last`, otherwise blocks
  // ended on a byte boundary by an empty stored block, so that the next strip may follow. Its
  // length, 0 on failure.
  std::size_t compress(std::span<const std::uint8_t> strip, bool last, std::uint8_t* out, std::size_t room);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelvan

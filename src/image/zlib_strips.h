// One zlib stream made in parallel: the data is cut into strips of a fixed size, each
// compressed on its own and ended on a byte boundary with an empty stored block that does not
// end the stream (the last strip ends it); the strips joined in order are one stream that any
// inflater reads. The cuts depend only on the data's length, so the bytes do not depend on the
// number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zelvan {

class WorkerPool;

// How each strip is compressed.
enum class StripCoder {
  // zlib level 1, primed with the 32 KiB before the strip so that its matches may reach back
  // across the cut, ended with a sync flush. The fastest; on resampled images, whose matches
  // are short, also the smaller.
  zlib_primed,
  // Level 6 on the strip alone (libdeflate where the build has it, deflate_library.h). About
  // twice the work, but on the sharp text of an image at its own size its longer matches and
  // better block splits win back more than priming does.
  level6,
};

class ZlibStrips {
 public:
  static constexpr std::size_t kStripBytes = 128 * 1024;

  ZlibStrips();
  ZlibStrips(const ZlibStrips&) = delete;
  ZlibStrips& operator=(const ZlibStrips&) = delete;
  ~ZlibStrips();

  // Appends the zlib stream of `data` to `out` (header, strips, Adler-32), compressing the
  // strips on the pool's threads.
  std::expected<void, std::string> compress(std::span<const std::uint8_t> data, WorkerPool& pool,
                                            std::vector<std::uint8_t>& out,
                                            StripCoder coder = StripCoder::zlib_primed);

 private:
  struct Coders;
  std::vector<std::unique_ptr<Coders>> coders_;  // one per thread, kept between calls
  std::vector<std::uint8_t> strips_;             // each strip's output, at its bound
};

}  // namespace zelvan

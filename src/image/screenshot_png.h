// The image half of a screenshot: the captured rows in, the PNG bytes out.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/cpu_features.h"
#include "image/image.h"

namespace zelvan {

class WorkerPool;
class ZlibStrips;

// For a frame whose rows are still arriving: waits for more and returns how many rows from
// the top hold the image (its height after the last call), or why the rest will not come.
using RowArrival = std::function<std::expected<std::uint32_t, std::string>()>;

// Resamples the frame's picture (its rows turned by their orientation) to width × height when
// that differs from the picture's size (else takes its colours as they are), filters the rows
// and compresses them. The stages run in bands of
// rows on a few threads, made on first use; the buffers are kept for the next screenshot
// until release(). With an arrival no frame row is read before its first call, and the rows
// that are in are resampled while the rest arrive.
class ScreenshotEncoder {
 public:
  explicit ScreenshotEncoder(Kernel kernel = fastest_kernel());
  ScreenshotEncoder(const ScreenshotEncoder&) = delete;
  ScreenshotEncoder& operator=(const ScreenshotEncoder&) = delete;
  ~ScreenshotEncoder();

  std::expected<std::vector<std::uint8_t>, std::string> encode(const PixelRows& frame,
                                                               std::uint32_t width,
                                                               std::uint32_t height,
                                                               const RowArrival& arrival = {});

  // Lets the threads end and gives the buffers back.
  void release();

 private:
  WorkerPool& pool();

  Kernel kernel_;
  std::unique_ptr<WorkerPool> pool_;
  std::unique_ptr<ZlibStrips> strips_;
  RgbImage image_;
  std::vector<std::uint8_t> filtered_;
};

}  // namespace zelvan

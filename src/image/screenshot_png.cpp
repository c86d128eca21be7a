#include "image/screenshot_png.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/worker_pool.h"
#include "image/colour.h"
#include "image/png.h"
#include "image/png_filter.h"
#include "image/resample.h"
#include "image/zlib_strips.h"

namespace zelvan {

namespace {

// More threads gain little once the X server's copy and the reply dominate.
constexpr unsigned kMaxThreads = 8;
constexpr std::uint32_t kMinBandRows = 8;

// Bands of rows, a few per thread so that uneven bands even out.
std::uint32_t band_rows(std::uint32_t height, unsigned threads) {
  return std::max(kMinBandRows, height / (threads * 4) + 1);
}

}  // namespace

ScreenshotEncoder::ScreenshotEncoder(Kernel kernel) : kernel_(kernel) {}
ScreenshotEncoder::~ScreenshotEncoder() = default;

WorkerPool& ScreenshotEncoder::pool() {
  if (!pool_) pool_ = std::make_unique<WorkerPool>(std::min(kMaxThreads, usable_processors()));
  return *pool_;
}

void ScreenshotEncoder::release() {
  pool_.reset();
  strips_.reset();
  image_ = RgbImage{};
  std::vector<std::uint8_t>().swap(filtered_);
}

std::expected<std::vector<std::uint8_t>, std::string> ScreenshotEncoder::encode(
    const PixelRows& frame, std::uint32_t width, std::uint32_t height, const RowArrival& arrival) {
  if (auto size = check_png_size(width, height); !size) return std::unexpected(size.error());
  WorkerPool& threads = pool();
  image_.width = width;
  image_.height = height;
  image_.pixels.resize(image_.byte_count());
  const std::uint32_t picture_width = frame.picture_width();
  const std::uint32_t picture_height = frame.picture_height();
  const bool resampled = picture_width != width || picture_height != height;
  std::optional<TentResampler> resampler;
  if (resampled) resampler.emplace(picture_width, picture_height, width, height, kernel_);

  // Target rows [first, end), in bands on the pool.
  const auto make_rows = [&](std::uint32_t first, std::uint32_t end) {
    if (end <= first) return;
    const std::uint32_t rows = band_rows(end - first, threads.threads());
    threads.run((end - first + rows - 1) / rows, [&](std::size_t band, unsigned) {
      const auto from = static_cast<std::uint32_t>(first + band * rows);
      const std::uint32_t to = std::min(end, from + rows);
      std::uint8_t* out = image_.pixels.data() + from * image_.row_bytes();
      if (resampler) {
        resampler->resample_rows(frame, from, to, out);
      } else {
        copy_rgb_rows(frame, from, to, out, kernel_);
      }
    });
  };
  // While the pool works on the rows that are in, the capture fills the next ones. The rows
  // of a turned picture cross every row of the capture: they wait for the whole frame.
  std::uint32_t made = 0;
  std::uint32_t in = arrival ? 0 : frame.height;
  for (;;) {
    const std::uint32_t picture_rows =
        in == frame.height ? picture_height : (keeps_rows(frame.orientation) ? in : 0);
    const std::uint32_t ready = resampler ? resampler->rows_ready(picture_rows) : picture_rows;
    make_rows(made, ready);
    made = ready;
    if (in == frame.height) break;
    auto more = arrival();
    if (!more) return std::unexpected(std::move(more.error()));
    if (*more <= in || *more > frame.height) return std::unexpected("the capture's rows came out of order");
    in = *more;
  }

  const std::uint32_t rows = band_rows(height, threads.threads());
  const std::size_t bands = (height + rows - 1) / rows;
  const std::size_t scanline = image_.row_bytes() + 1;
  filtered_.resize(scanline * height);
  threads.run(bands, [&](std::size_t band, unsigned) {
    const auto first = static_cast<std::uint32_t>(band * rows);
    filter_row_range(image_, first, std::min(height, first + rows),
                     filtered_.data() + first * scanline, kernel_);
  });

  // A resampled image's matches are short, and primed zlib strips are the smaller there; an
  // image at its own size keeps its sharp text, where level 6's longer matches win.
  std::vector<std::uint8_t> png(kPngStreamOffset);
  if (!strips_) strips_ = std::make_unique<ZlibStrips>();
  if (auto done = strips_->compress(filtered_, threads, png,
                                    resampled ? StripCoder::zlib_primed : StripCoder::level6);
      !done) {
    return std::unexpected(done.error());
  }
  seal_png(png, width, height, png.size() - kPngStreamOffset);
  return png;
}

}  // namespace zelvan

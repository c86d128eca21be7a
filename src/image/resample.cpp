#include "image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "image/picture_rows.h"
#include "image/resample_kernels.h"

namespace zelvan {

namespace {

using TapTable = TentResampler::TapTable;

float tent(float t) { return std::abs(t) < 1.0f ? 1.0f - std::abs(t) : 0.0f; }

// One pass from n source samples to m target samples.
TapTable tap_table(std::uint32_t n, std::uint32_t m) {
  const float ratio = static_cast<float>(n) / static_cast<float>(m);
  const float support = std::max(ratio, 1.0f);
  const auto last = static_cast<std::int64_t>(n) - 1;
  TapTable table;
  for (std::uint32_t j = 0; j < m; ++j) {
    const float centre = (static_cast<float>(j) + 0.5f) * ratio;
    const auto first =
        std::clamp(static_cast<std::int64_t>(std::floor(centre - support)), std::int64_t{0}, last);
    const auto end =
        std::clamp(static_cast<std::int64_t>(std::ceil(centre + support)), first + 1, last + 1);
    const std::size_t offset = table.weights.size();
    float sum = 0.0f;
    for (auto i = first; i < end; ++i) {
      const float w = tent((static_cast<float>(i) - centre + 0.5f) / support);
      table.weights.push_back(w);
      sum += w;
    }
    for (std::size_t t = offset; t < table.weights.size(); ++t) table.weights[t] /= sum;
    const auto count = static_cast<std::uint32_t>(end - first);
    table.first.push_back(static_cast<std::uint32_t>(first));
    table.count.push_back(count);
    table.weight_offset.push_back(static_cast<std::uint32_t>(offset));
    table.max_count = std::max(table.max_count, count);
  }
  return table;
}

// Weights of target pixels 2p and 2p + 1 for tap t at [(p × K + t) × 8], four copies each.
std::vector<float> pair_weights(const TapTable& table) {
  const std::size_t k = table.max_count;
  const std::size_t samples = table.first.size();
  std::vector<float> out((samples + 1) / 2 * k * 8, 0.0f);
  for (std::size_t j = 0; j < samples; ++j) {
    for (std::size_t t = 0; t < table.count[j]; ++t) {
      float* lanes = out.data() + ((j / 2) * k + t) * 8 + (j % 2) * 4;
      std::fill(lanes, lanes + 4, table.weights[table.weight_offset[j] + t]);
    }
  }
  return out;
}

}  // namespace

namespace resample_detail {

void vertical_portable(const std::uint8_t* const* rows, const float* weights, std::size_t taps,
                       std::size_t count, float* out) {
  for (std::size_t e = 0; e < count; ++e) {
    float acc = 0.0f;
    for (std::size_t t = 0; t < taps; ++t) acc += static_cast<float>(rows[t][e]) * weights[t];
    out[e] = acc;
  }
}

void horizontal_portable(const float* row, const HorizontalPass& pass, std::uint8_t* out) {
  // Red, green and blue: where each sits in the pixel.
  const int at[3] = {pass.order == PixelOrder::bgrx ? 2 : 0, 1,
                     pass.order == PixelOrder::bgrx ? 0 : 2};
  for (std::uint32_t x = 0; x < pass.width; ++x) {
    const float* in = row + std::size_t{pass.first[x]} * 4;
    const float* weights = pass.weights + pass.weight_offset[x];
    float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t t = 0; t < pass.count[x]; ++t) {
      for (int c = 0; c < 4; ++c) acc[c] += in[t * 4 + c] * weights[t];
    }
    for (int c = 0; c < 3; ++c) *out++ = to_channel(acc[at[c]]);
  }
}

}  // namespace resample_detail

TentResampler::TentResampler(std::uint32_t source_width, std::uint32_t source_height,
                             std::uint32_t width, std::uint32_t height, Kernel kernel)
    : width_(width),
      height_(height),
      kernel_(kernel),
      columns_(tap_table(source_height, height)),
      rows_(tap_table(source_width, width)),
      pair_weights_(kernel == Kernel::avx2 ? pair_weights(rows_) : std::vector<float>()) {}

// Streams one target row at a time: the column pass sums the contributing rows of the picture
// into one float row, and the row pass reads it directly. Every value sees the same float
// operations in the same order as a pass over a full intermediate image of the picture would.
// The rows of a turned or mirrored picture are copied out upright first, for a run of target
// rows at a time, so that the column pass always reads rows of pixels side by side.
void TentResampler::resample_rows(const PixelRows& source, std::uint32_t first, std::uint32_t end,
                                  std::uint8_t* out) const {
  const PictureLayout picture = picture_layout(source);
  const bool in_place = picture.across == 4;
  const std::uint32_t picture_width = source.picture_width();
  const std::size_t count = std::size_t{picture_width} * 4;
  std::vector<float> row(count + std::size_t{rows_.max_count} * 4, 0.0f);
  std::vector<const std::uint8_t*> tap_rows(columns_.max_count);
  const std::size_t upright_bytes = upright_row_bytes(picture_width);
  std::vector<std::uint8_t> upright;
  const resample_detail::HorizontalPass pass{
      width_,          rows_.max_count,      rows_.first.data(),   rows_.count.data(),
      rows_.weight_offset.data(), rows_.weights.data(), pair_weights_.data(), source.order};
  const auto vertical = ZELVAN_PICK_KERNEL(kernel_, resample_detail::vertical_portable,
                                           resample_detail::vertical_avx2);
  const auto horizontal = ZELVAN_PICK_KERNEL(kernel_, resample_detail::horizontal_portable,
                                             resample_detail::horizontal_avx2);
  for (std::uint32_t y = first; y < end;) {
    // Target rows [y, run_end) read picture rows from `lowest` on, `down` bytes apart from `base`.
    std::uint32_t run_end = end;
    std::uint32_t lowest = 0;
    const std::uint8_t* base = picture.origin;
    std::ptrdiff_t down = picture.down;
    if (!in_place) {
      // A lower target row never reads further down than a higher one.
      lowest = columns_.first[y];
      std::uint32_t highest = lowest + columns_.count[y];
      for (run_end = y + 1; run_end < end; ++run_end) {
        const std::uint32_t next = columns_.first[run_end] + columns_.count[run_end];
        if (std::size_t{next - lowest} * upright_bytes > kUprightBytes) break;
        highest = next;
      }
      upright.resize(std::size_t{highest - lowest} * upright_bytes);
      copy_picture_rows(source, lowest, highest, upright.data(), upright_bytes);
      base = upright.data();
      down = static_cast<std::ptrdiff_t>(upright_bytes);
    }
    for (; y < run_end; ++y) {
      const std::uint32_t taps = columns_.count[y];
      const std::uint8_t* top = base + std::ptrdiff_t{columns_.first[y] - lowest} * down;
      for (std::size_t t = 0; t < taps; ++t)
        tap_rows[t] = top + static_cast<std::ptrdiff_t>(t) * down;
      vertical(tap_rows.data(), columns_.weights.data() + columns_.weight_offset[y], taps, count,
               row.data());
      horizontal(row.data(), pass, out);
      out += std::size_t{width_} * 3;
    }
  }
}

std::uint32_t TentResampler::rows_ready(std::uint32_t source_rows) const {
  // A lower target row never reads further down than a higher one.
  std::uint32_t ready = 0;
  while (ready < height_ && columns_.first[ready] + columns_.count[ready] <= source_rows) ++ready;
  return ready;
}

RgbImage resample_tent(const PixelRows& source, std::uint32_t width, std::uint32_t height,
                       Kernel kernel) {
  RgbImage target{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
  TentResampler(source.picture_width(), source.picture_height(), width, height, kernel)
      .resample_rows(source, 0, height, target.pixels.data());
  return target;
}

}  // namespace zelvan

#include "server/image/resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zelvan {

namespace {

// The source samples one target sample reads, and their normalised weights.
struct Taps {
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t weight_offset = 0;  // into TapTable::weights
};

struct TapTable {
  std::vector<Taps> taps;  // one per target sample
  std::vector<float> weights;
};

float tent(float t) { return std::abs(t) < 1.0f ? 1.0f - std::abs(t) : 0.0f; }

// One pass from n source samples to m target samples.
TapTable tap_table(std::uint32_t n, std::uint32_t m) {
  const float ratio = static_cast<float>(n) / static_cast<float>(m);
  const float support = std::max(ratio, 1.0f);
  const auto last = static_cast<std::int64_t>(n) - 1;
  TapTable table;
  table.taps.reserve(m);
  for (std::uint32_t j = 0; j < m; ++j) {
    const float centre = (static_cast<float>(j) + 0.5f) * ratio;
    const auto first =
        std::clamp(static_cast<std::int64_t>(std::floor(centre - support)), std::int64_t{0}, last);
    const auto end =
        std::clamp(static_cast<std::int64_t>(std::ceil(centre + support)), first + 1, last + 1);
    Taps taps{static_cast<std::size_t>(first), static_cast<std::size_t>(end - first),
              table.weights.size()};
    float sum = 0.0f;
    for (auto i = first; i < end; ++i) {
      const float w = tent((static_cast<float>(i) - centre + 0.5f) / support);
      table.weights.push_back(w);
      sum += w;
    }
    for (std::size_t t = 0; t < taps.count; ++t) table.weights[taps.weight_offset + t] /= sum;
    table.taps.push_back(taps);
  }
  return table;
}

// Exact for the clamped range: v + 0.5 needs no rounding in double, so truncation rounds
// halves up, which for non-negative values is away from zero.
std::uint8_t to_channel(float v) {
  const float clamped = std::clamp(v, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(clamped) + 0.5));
}

// acc += in × w over one row of RGBA bytes.
void add_weighted_row(float* __restrict acc, const std::uint8_t* __restrict in, std::size_t bytes,
                      float w) {
  for (std::size_t e = 0; e < bytes; ++e) acc[e] += static_cast<float>(in[e]) * w;
}

}  // namespace

// Streams the image one target row at a time: the column pass adds each contributing
// source row into one float row, and the row pass reads it directly. Every value sees the
// same float operations in the same order as a pass over a full intermediate image would.
RgbaImage resample_tent(const RgbaImage& source, std::uint32_t width, std::uint32_t height) {
  const TapTable columns = tap_table(source.height, height);
  const TapTable rows = tap_table(source.width, width);
  const std::size_t source_row = source.row_bytes();
  RgbaImage target{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::vector<float> row(source_row);
  std::uint8_t* out = target.pixels.data();

  for (std::uint32_t y = 0; y < height; ++y) {
    const Taps& vertical = columns.taps[y];
    std::fill(row.begin(), row.end(), 0.0f);
    for (std::size_t t = 0; t < vertical.count; ++t) {
      const float w = columns.weights[vertical.weight_offset + t];
      add_weighted_row(row.data(), source.pixels.data() + (vertical.first + t) * source_row,
                       source_row, w);
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      const Taps& horizontal = rows.taps[x];
      const float* weights = rows.weights.data() + horizontal.weight_offset;
      const float* in = row.data() + horizontal.first * 4;
      float acc[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (std::size_t t = 0; t < horizontal.count; ++t) {
        for (int c = 0; c < 4; ++c) acc[c] += in[t * 4 + c] * weights[t];
      }
      for (int c = 0; c < 4; ++c) *out++ = to_channel(acc[c]);
    }
  }
  return target;
}

}  // namespace zelvan

#include "support/reference_resample.h"

#include <algorithm>
#include <cmath>

namespace zelvan::testing {

ReferenceWeights reference_weights(std::uint32_t n, std::uint32_t m, std::uint32_t j) {
  const float ratio = static_cast<float>(n) / static_cast<float>(m);
  const float s = ratio > 1.0f ? ratio : 1.0f;
  const float c = (static_cast<float>(j) + 0.5f) * ratio;
  std::int64_t from = static_cast<std::int64_t>(std::floor(c - s));
  std::int64_t to = static_cast<std::int64_t>(std::ceil(c + s)) - 1;
  from = std::min<std::int64_t>(std::max<std::int64_t>(from, 0), n - 1);
  to = std::min<std::int64_t>(std::max(to, from), n - 1);
  ReferenceWeights result{from, {}};
  float sum = 0.0f;
  for (std::int64_t i = from; i <= to; ++i) {
    const float t = (static_cast<float>(i) - c + 0.5f) / s;
    const float k = std::abs(t) < 1.0f ? 1.0f - std::abs(t) : 0.0f;
    result.weights.push_back(k);
    sum += k;
  }
  for (float& w : result.weights) w /= sum;
  return result;
}

RgbaImage reference_resample(const RgbaImage& source, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t w = source.width;
  const std::uint32_t h = source.height;
  // Columns: h rows to `height` rows, every column, kept in float.
  std::vector<float> intermediate(std::size_t{w} * height * 4);
  for (std::uint32_t j = 0; j < height; ++j) {
    const ReferenceWeights taps = reference_weights(h, height, j);
    for (std::uint32_t x = 0; x < w; ++x) {
      for (int ch = 0; ch < 4; ++ch) {
        float t = 0.0f;
        for (std::size_t k = 0; k < taps.weights.size(); ++k) {
          const std::size_t i = static_cast<std::size_t>(taps.first) + k;
          t += static_cast<float>(source.pixels[(i * w + x) * 4 + ch]) * taps.weights[k];
        }
        intermediate[(std::size_t{j} * w + x) * 4 + ch] = t;
      }
    }
  }
  // Rows: w columns to `width` columns, then clamp and round.
  std::vector<ReferenceWeights> row_taps;
  for (std::uint32_t j = 0; j < width; ++j) row_taps.push_back(reference_weights(w, width, j));
  RgbaImage target{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t j = 0; j < width; ++j) {
      const ReferenceWeights& taps = row_taps[j];
      for (int ch = 0; ch < 4; ++ch) {
        float t = 0.0f;
        for (std::size_t k = 0; k < taps.weights.size(); ++k) {
          const std::size_t i = static_cast<std::size_t>(taps.first) + k;
          t += intermediate[(std::size_t{y} * w + i) * 4 + ch] * taps.weights[k];
        }
        target.pixels[(std::size_t{y} * width + j) * 4 + ch] =
            static_cast<std::uint8_t>(std::round(std::clamp(t, 0.0f, 255.0f)));
      }
    }
  }
  return target;
}

}  // namespace zelvan::testing

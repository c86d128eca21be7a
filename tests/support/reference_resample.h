// The tent-filter resampler written out directly from its definition: one pixel at a time,
// a full float intermediate image, std::round at the end.
// Slow on purpose; tests and benchmarks compare the real resampler with it. Compiled apart
// from the tests, with the build's optimisation: they are built without.
#pragma once

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace zelvan::testing {

struct ReferenceWeights {
  std::int64_t first = 0;
  std::vector<float> weights;
};

// Target sample j of a pass from n source samples to m target samples.
ReferenceWeights reference_weights(std::uint32_t n, std::uint32_t m, std::uint32_t j);

RgbaImage reference_resample(const RgbaImage& source, std::uint32_t width, std::uint32_t height);

}  // namespace zelvan::testing

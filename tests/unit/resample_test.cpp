#include "server/image/resample.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/reference_resample.h"

namespace zelvan {
namespace {

// Deterministic noise with every channel different, so a mixed-up channel or tap shows.
RgbaImage noise_image(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : image.pixels) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return image;
}

TEST(ResampleTent, MatchesTheDirectTranscriptionBitForBit) {
  struct Case {
    std::uint32_t w, h, tw, th;
  };
  for (const Case& c : {Case{7, 5, 3, 2}, Case{1, 9, 1, 4}, Case{9, 1, 4, 1}, Case{1, 1, 1, 1},
                        Case{5, 7, 5, 3}, Case{7, 5, 2, 5}, Case{100, 3, 1, 1}, Case{3, 2, 7, 5},
                        Case{13, 11, 6, 5}, Case{301, 203, 140, 91}, Case{64, 64, 63, 63}}) {
    const RgbaImage source = noise_image(c.w, c.h, c.w * 131 + c.tw);
    const RgbaImage fast = resample_tent(source, c.tw, c.th);
    const RgbaImage slow = testing::reference_resample(source, c.tw, c.th);
    ASSERT_EQ(fast.width, c.tw);
    ASSERT_EQ(fast.height, c.th);
    EXPECT_EQ(fast.pixels, slow.pixels) << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
  }
}

TEST(ResampleTent, AveragesAndRoundsHalvesAwayFromZero) {
  // Two pixels into one: both weigh one half, and 15.5 becomes 16.
  const RgbaImage source{2, 1, {10, 0, 255, 1, 21, 1, 255, 2}};
  EXPECT_EQ(resample_tent(source, 1, 1).pixels, (std::vector<std::uint8_t>{16, 1, 255, 2}));
}

TEST(ResampleTent, KeepsAnImageOfTheSameSizeAndFlatAreas) {
  const RgbaImage source = noise_image(9, 6, 3);
  EXPECT_EQ(resample_tent(source, 9, 6).pixels, source.pixels);

  RgbaImage flat{40, 30, {}};
  for (int i = 0; i < 40 * 30; ++i) flat.pixels.insert(flat.pixels.end(), {200, 7, 0, 255});
  const RgbaImage small = resample_tent(flat, 13, 7);
  for (std::size_t i = 0; i < small.pixels.size(); i += 4) {
    ASSERT_EQ(small.pixels[i], 200);
    ASSERT_EQ(small.pixels[i + 1], 7);
    ASSERT_EQ(small.pixels[i + 2], 0);
    ASSERT_EQ(small.pixels[i + 3], 255);
  }
}

TEST(ResampleTent, ReadsOnlyTheImagePrefixOfALargerBuffer) {
  RgbaImage source = noise_image(8, 4, 5);
  const RgbaImage expected = resample_tent(source, 3, 2);
  source.pixels.resize(source.pixels.size() + 64, 0xEE);
  EXPECT_EQ(resample_tent(source, 3, 2).pixels, expected.pixels);
}

}  // namespace
}  // namespace zelvan

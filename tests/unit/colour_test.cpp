#include "server/image/colour.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(DropAlpha, KeepsColourWhateverTheAlphaAndReusesTheBuffer) {
  RgbaImage rgba{3, 1, {10, 20, 30, 0, 40, 50, 60, 255, 70, 80, 90, 128, 0xEE}};
  const std::uint8_t* buffer = rgba.pixels.data();
  const RgbImage rgb = drop_alpha(std::move(rgba));
  EXPECT_EQ(rgb.width, 3u);
  EXPECT_EQ(rgb.height, 1u);
  EXPECT_EQ(rgb.pixels, (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
  EXPECT_EQ(rgb.pixels.data(), buffer);  // moved and compacted in place, not copied
}

}  // namespace
}  // namespace zelvan

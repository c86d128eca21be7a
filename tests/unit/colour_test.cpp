#include "image/colour.h"

#include <gtest/gtest.h>

#include "support/pixel_rows.h"

namespace zelvan {
namespace {

TEST(CopyRgbRows, KeepsColourWhateverTheAlphaInEveryLayoutAndKernel) {
  const RgbaImage small{3, 1, {10, 20, 30, 0, 40, 50, 60, 255, 70, 80, 90, 128}};
  EXPECT_EQ(testing::without_alpha(small),
            (std::vector<std::uint8_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
  struct Case {
    std::uint32_t w, h;
    PixelOrder order;
    std::size_t padding;
  };
  for (const Case& c : {Case{3, 1, PixelOrder::rgbx, 0}, Case{3, 1, PixelOrder::bgrx, 0},
                        Case{5, 3, PixelOrder::bgrx, 20}, Case{37, 9, PixelOrder::bgrx, 3},
                        Case{64, 4, PixelOrder::rgbx, 8}, Case{1, 1, PixelOrder::bgrx, 0}}) {
    const RgbaImage source = c.w == 3 ? small : testing::noise_image(c.w, c.h, c.w);
    const auto bytes = testing::rows_in_order(source, c.order, c.padding);
    for (Kernel kernel : available_kernels()) {
      std::vector<std::uint8_t> rgb(std::size_t{c.w} * c.h * 3);
      copy_rgb_rows(testing::rows_view(bytes, c.w, c.h, c.order, c.padding), 0, c.h, rgb.data(),
                    kernel);
      EXPECT_EQ(rgb, testing::without_alpha(source)) << c.w << "x" << c.h << " padding " << c.padding;
    }
  }
}

// The picture of turned or mirrored rows, row by row in any bands, as turning them first gives.
TEST(CopyRgbRows, CopiesTheTurnedPictureOfTurnedRows) {
  const RgbaImage source = testing::noise_image(37, 9, 5);
  const auto bytes = testing::rows_in_order(source, PixelOrder::bgrx, 20);
  for (Orientation orientation : testing::kOrientations) {
    const RgbaImage picture = testing::turned(source, orientation);
    const PixelRows rows = testing::rows_view(bytes, 37, 9, PixelOrder::bgrx, 20, orientation);
    for (Kernel kernel : available_kernels()) {
      std::vector<std::uint8_t> rgb(std::size_t{picture.width} * picture.height * 3);
      const std::uint32_t middle = picture.height / 3;
      copy_rgb_rows(rows, middle, picture.height,
                    rgb.data() + std::size_t{middle} * picture.width * 3, kernel);
      copy_rgb_rows(rows, 0, middle, rgb.data(), kernel);
      EXPECT_EQ(rgb, testing::without_alpha(picture)) << testing::orientation_name(orientation);
    }
  }
}

}  // namespace
}  // namespace zelvan

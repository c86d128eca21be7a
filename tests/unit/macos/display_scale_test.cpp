#include "native/macos/display_scale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "native/display_geometry.h"

namespace zelvan::macos {
namespace {

TEST(ModeScaleFactor, PixelWidthOverTheModesOwnPointWidth) {
  EXPECT_EQ(mode_scale_factor(3024, 1512), 2.0f);  // Retina
  EXPECT_EQ(mode_scale_factor(1920, 1920), 1.0f);
  EXPECT_EQ(mode_scale_factor(3840, 2560), 1.5f);  // a scaled mode of a 4K panel
  EXPECT_EQ(mode_scale_factor(0, 0), 0.0f);        // no current mode
  EXPECT_TRUE(std::isinf(mode_scale_factor(2880, 0)));
}

// A Retina panel turned by 90 degrees: CGDisplayBounds is 982 x 1512 points, the mode still
// 3024 pixels over 1512 points wide. Over the bounds' width the scale would be 3.08 and the
// physical size wrong in both directions.
TEST(ModeScaleFactor, ARotatedDisplayKeepsItsScale) {
  const DisplayInfo info =
      scaled_display_geometry(1512, 0, 982, 1512, mode_scale_factor(3024, 1512));
  EXPECT_EQ(info.scale_factor, 2.0f);
  EXPECT_EQ(info.physical_width, 1964u);
  EXPECT_EQ(info.physical_height, 3024u);
  EXPECT_EQ(info.bounds, (Rect{1512, 0, 982, 1512}));
}

}  // namespace
}  // namespace zelvan::macos

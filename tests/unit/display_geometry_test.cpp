#include "native/display_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelvan {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(DisplayGeometry, RetinaDisplayAtTheOrigin) {
  const DisplayInfo info = display_geometry(0, 0, 1512, 982, 3024);
  EXPECT_EQ(info.bounds.x, 0);
  EXPECT_EQ(info.bounds.y, 0);
  EXPECT_EQ(info.bounds.width, 1512u);
  EXPECT_EQ(info.bounds.height, 982u);
  EXPECT_EQ(info.scale_factor, 2.0f);
  EXPECT_EQ(info.physical_width, 3024u);
  EXPECT_EQ(info.physical_height, 1964u);
}

TEST(DisplayGeometry, DisplayLeftOfAndAboveTheMainOne) {
  const DisplayInfo info = display_geometry(-1920.7, -300.2, 1920, 1080, 1920);
  EXPECT_EQ(info.bounds.x, -1920);
  EXPECT_EQ(info.bounds.y, -300);
  EXPECT_EQ(info.scale_factor, 1.0f);
  EXPECT_EQ(info.physical_width, 1920u);
  EXPECT_EQ(info.physical_height, 1080u);
}

TEST(DisplayGeometry, PhysicalSizesRoundHalvesAwayFromZero) {
  // Scale 1.5 exactly; 3 points become 4.5 pixels, which rounds up to 5.
  const DisplayInfo info = display_geometry(0, 0, 2, 3, 3);
  EXPECT_EQ(info.scale_factor, 1.5f);
  EXPECT_EQ(info.physical_width, 3u);
  EXPECT_EQ(info.physical_height, 5u);
}

TEST(DisplayGeometry, MissingModeOrBadBoundsStillGiveARecord) {
  const DisplayInfo no_mode = display_geometry(0, 0, 1440, 900, 0);
  EXPECT_EQ(no_mode.scale_factor, 0.0f);
  EXPECT_EQ(no_mode.physical_width, 0u);
  EXPECT_EQ(no_mode.physical_height, 0u);

  // Zero width: the scale is infinite, and 0 x infinity is not a number, hence 0.
  const DisplayInfo zero_width = display_geometry(0, 0, 0, 900, 2880);
  EXPECT_TRUE(std::isinf(zero_width.scale_factor));
  EXPECT_EQ(zero_width.physical_width, 0u);
  EXPECT_EQ(zero_width.physical_height, std::numeric_limits<std::uint32_t>::max());

  const DisplayInfo nonsense = display_geometry(kNaN, 3e10, -5, kNaN, 100);
  EXPECT_EQ(nonsense.bounds.x, 0);
  EXPECT_EQ(nonsense.bounds.y, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(nonsense.bounds.width, 0u);
  EXPECT_EQ(nonsense.bounds.height, 0u);
}

TEST(FallbackDisplayName, NamesTheIdentifier) {
  EXPECT_EQ(fallback_display_name(69733248), "Unknown Monitor 69733248");
  EXPECT_EQ(fallback_display_name(0), "Unknown Monitor 0");
}

}  // namespace
}  // namespace zelvan

#include "native/x11/display_layout.h"

#include <gtest/gtest.h>

namespace zelvan::x11 {
namespace {

const MonitorRect kScreen{"", {0, 0, 2560, 800}, true};

TEST(ChooseMonitors, XineramaHeadsWinOverASingleRandrMonitor) {
  // A nested server with two screens joined by Xinerama: RandR sees one big output.
  const std::vector<MonitorRect> randr{{"default", {0, 0, 1280, 800}, false}};
  const std::vector<MonitorRect> heads{{"", {0, 0, 1280, 800}, false}, {"", {1280, 0, 1280, 800}, false}};
  const auto chosen = choose_monitors(randr, heads, kScreen);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_TRUE(chosen[0].primary);
  EXPECT_FALSE(chosen[1].primary);
  EXPECT_EQ(chosen[1].bounds.x, 1280);
}

TEST(ChooseMonitors, SeveralRandrMonitorsKeepTheirOrderAndPrimary) {
  const std::vector<MonitorRect> randr{{"DP-1", {0, 0, 1920, 1080}, false},
                                       {"eDP-1", {1920, 0, 1280, 800}, true}};
  const std::vector<MonitorRect> heads{{"", {0, 0, 3200, 1080}, false}};
  const auto chosen = choose_monitors(randr, heads, kScreen);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].name, "DP-1");
  EXPECT_FALSE(chosen[0].primary);
  EXPECT_TRUE(chosen[1].primary);
}

TEST(ChooseMonitors, FallsBackToTheWholeScreenAndDropsEmptyMonitors) {
  EXPECT_EQ(choose_monitors({}, {}, kScreen), std::vector<MonitorRect>{kScreen});
  const std::vector<MonitorRect> randr{{"off", {0, 0, 0, 0}, true}, {"on", {0, 0, 1024, 768}, false}};
  const auto chosen = choose_monitors(randr, {}, kScreen);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].name, "on");
  EXPECT_TRUE(chosen[0].primary);  // the only one left becomes primary
}

TEST(LayoutDisplays, OriginsAreRelativeToThePrimary) {
  // The primary sits right of a second monitor, so the second one has a negative x.
  const std::vector<MonitorRect> monitors{{"primary", {1280, 100, 1920, 1080}, true},
                                          {"", {0, 0, 1280, 1024}, false}};
  const auto displays = layout_displays(monitors);
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].name, "primary");
  EXPECT_EQ(displays[0].index, 0u);
  EXPECT_EQ(displays[0].bounds.x, 0);
  EXPECT_EQ(displays[0].bounds.y, 0);
  EXPECT_TRUE(displays[0].is_primary);
  EXPECT_EQ(displays[1].name, "Unknown Monitor 1");
  EXPECT_EQ(displays[1].index, 1u);
  EXPECT_EQ(displays[1].bounds.x, -1280);
  EXPECT_EQ(displays[1].bounds.y, -100);
  EXPECT_EQ(displays[1].physical_width, 1280u);
  EXPECT_EQ(displays[1].physical_height, 1024u);
  EXPECT_EQ(displays[1].scale_factor, 1.0f);
  EXPECT_EQ(primary_offset(monitors), (Point{1280, 100}));
}

}  // namespace
}  // namespace zelvan::x11

// Absolute mouse positions over the virtual desktop, buttons and wheel deltas.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>

#include "native/windows/pointer_rules.h"

namespace zelvan::windows {
namespace {

TEST(WindowsPointerRules, AbsolutePositionsSpanTheVirtualDesktop) {
  struct Case {
    const char* name;
    Point point;
    Rect desktop;
    AbsolutePosition expected;
  };
  const Case cases[] = {
      {"top-left of one monitor", {0, 0}, {0, 0, 1920, 1080}, {0, 0}},
      {"bottom-right pixel", {1919, 1079}, {0, 0, 1920, 1080}, {65535, 65535}},
      {"the middle, rounded", {960, 540}, {0, 0, 1920, 1080}, {32785, 32798}},
      // A monitor left of the primary: the desktop starts at -1280, the primary's 0 lies inside.
      {"left monitor's first column", {-1280, 0}, {-1280, 0, 3200, 1080}, {0, 0}},
      {"primary's origin", {0, 0}, {-1280, 0, 3200, 1080}, {26222, 0}},
      {"above the primary", {100, -600}, {0, -600, 1920, 1680}, {3415, 0}},
      {"outside is clamped", {-5000, 99999}, {0, 0, 1920, 1080}, {0, 65535}},
      {"a desktop one pixel wide", {7, 3}, {7, 0, 1, 1}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(absolute_position(c.point, c.desktop), c.expected);
  }
}

// Every pixel gets a position of its own, in order.
TEST(WindowsPointerRules, NeighbouringPixelsNeverShareAPosition) {
  const Rect desktop{-1280, 0, 3200, 1080};
  std::int32_t previous = -1;
  for (std::int32_t x = desktop.x; x < desktop.x + static_cast<std::int32_t>(desktop.width); ++x) {
    const std::int32_t n = absolute_position({x, 0}, desktop).x;
    ASSERT_GT(n, previous) << x;
    previous = n;
  }
}

TEST(WindowsPointerRules, SwappedButtonsExchangeLeftAndRightOnly) {
  EXPECT_EQ(button_flags(MouseButton::left, true, false), 0x0002u);
  EXPECT_EQ(button_flags(MouseButton::left, false, false), 0x0004u);
  EXPECT_EQ(button_flags(MouseButton::right, true, false), 0x0008u);
  EXPECT_EQ(button_flags(MouseButton::middle, false, false), 0x0040u);
  EXPECT_EQ(button_flags(MouseButton::left, true, true), 0x0008u);
  EXPECT_EQ(button_flags(MouseButton::right, false, true), 0x0004u);
  EXPECT_EQ(button_flags(MouseButton::middle, true, true), 0x0020u);
}

TEST(WindowsPointerRules, WheelDeltasInWheelDeltaStepsWithTheScreenSense) {
  EXPECT_EQ(wheel_deltas(ScrollAxis::vertical, 3), (std::vector<std::int32_t>{-360}));
  EXPECT_EQ(wheel_deltas(ScrollAxis::vertical, -2), (std::vector<std::int32_t>{240}));
  EXPECT_EQ(wheel_deltas(ScrollAxis::horizontal, 2), (std::vector<std::int32_t>{240}));
  EXPECT_TRUE(wheel_deltas(ScrollAxis::horizontal, 0).empty());
}

TEST(WindowsPointerRules, HugeScrollsSplitWithoutOverflow) {
  for (std::int32_t lines : {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
    const std::vector<std::int32_t> deltas = wheel_deltas(ScrollAxis::horizontal, lines);
    ASSERT_GT(deltas.size(), 1u);
    const std::int64_t total = std::accumulate(deltas.begin(), deltas.end(), std::int64_t{0});
    EXPECT_EQ(total, std::int64_t{lines} * 120);
  }
}

}  // namespace
}  // namespace zelvan::windows

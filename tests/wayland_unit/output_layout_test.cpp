#include "native/wayland/output_layout.h"

#include <gtest/gtest.h>

namespace zelvan::wayland {
namespace {

OutputRecord output(std::string name, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h,
                    std::int32_t mode_w, std::int32_t mode_h, std::int32_t transform = 0) {
  return {std::move(name), {x, y, w, h}, mode_w, mode_h, transform};
}

TEST(OutputLayout, ThePrimaryIsTheOutputAtTheOriginElseTheFirstWithArea) {
  const struct {
    const char* what;
    std::vector<OutputRecord> outputs;
    std::optional<std::size_t> primary;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"one away from the origin", {output("A", 100, 50, 800, 600, 800, 600)}, 0},
      {"the second at the origin",
       {output("A", 1920, 0, 800, 600, 800, 600), output("B", 0, 0, 1920, 1080, 1920, 1080)}, 1},
      {"a first without area is passed over",
       {output("A", 0, 0, 0, 0, 0, 0), output("B", -800, 0, 800, 600, 800, 600)}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(primary_output(c.outputs), c.primary) << c.what;
}

TEST(OutputLayout, DisplaysAreRelativeToThePrimaryWithScaleFromPixels) {
  const std::vector<OutputRecord> outputs = {
      output("HEADLESS-2", 2560, 0, 640, 400, 1280, 800),       // scale 2
      output("HEADLESS-1", 0, 0, 2560, 1600, 2560, 1600),       // primary: at 0,0
      output("", -1080, 0, 1080, 1920, 1920, 1080, 1),          // turned by 90 degrees
      output("gone", 0, 0, 0, 0, 800, 600),                     // no area: left out
  };
  const auto displays = layout_displays(outputs);
  ASSERT_EQ(displays.size(), 3u);
  EXPECT_EQ(displays[0], (DisplayInfo{"HEADLESS-2", 0, {2560, 0, 640, 400}, 1280, 800, 2.0f, false}));
  EXPECT_EQ(displays[1], (DisplayInfo{"HEADLESS-1", 1, {0, 0, 2560, 1600}, 2560, 1600, 1.0f, true}));
  EXPECT_EQ(displays[2], (DisplayInfo{"Unknown Monitor 2", 2, {-1080, 0, 1080, 1920}, 1080, 1920, 1.0f, false}));
  EXPECT_EQ(displayed_outputs(outputs), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(OutputLayout, OriginsFollowAPrimaryAwayFromTheLayoutOrigin) {
  const auto displays = layout_displays({output("A", 100, 50, 800, 600, 800, 600),
                                         output("B", 900, 50, 800, 600, 800, 600)});
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].bounds.origin(), (Point{0, 0}));
  EXPECT_EQ(displays[1].bounds.origin(), (Point{800, 0}));
}

TEST(OutputLayout, AbsoluteMotionIsAFractionOfTheBoundingBox) {
  // 2560x1600 at 0,0 and 1280x800 right of it: the box is 3840 x 1600.
  const std::vector<OutputRecord> two = {output("A", 0, 0, 2560, 1600, 2560, 1600),
                                         output("B", 2560, 0, 1280, 800, 1280, 800)};
  // The primary at 0,0 is right of an output at negative x: global 0,0 is 1080 into the box.
  const std::vector<OutputRecord> left = {output("L", -1080, 0, 1080, 1920, 1920, 1080, 1),
                                          output("P", 0, 0, 1920, 1080, 1920, 1080)};
  const struct {
    const char* what;
    const std::vector<OutputRecord>* outputs;
    PointerLocation to;
    AbsoluteMotion motion;
  } cases[] = {
      {"origin", &two, {0, 0}, {0, 0, 3840, 1600}},
      {"on the second output", &two, {2600, 100}, {2600, 100, 3840, 1600}},
      {"last pixel", &two, {3839, 1599}, {3839, 1599, 3840, 1600}},
      {"past the box is held inside", &two, {5000, -20}, {3839, 0, 3840, 1600}},
      {"left of the primary", &left, {-1000, 10}, {80, 10, 3000, 1920}},
      {"the primary's origin", &left, {0, 0}, {1080, 0, 3000, 1920}},
  };
  for (const auto& c : cases) EXPECT_EQ(absolute_motion(c.to, *c.outputs), c.motion) << c.what;
  EXPECT_EQ(absolute_motion({0, 0}, {}), std::nullopt);
}

}  // namespace
}  // namespace zelvan::wayland

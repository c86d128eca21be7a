#include "tools/display_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "support/fake_desktop.h"

namespace zelvan {
namespace {

using testing::FakeClock;
using testing::FakeDesktop;

DisplayInfo display_info(std::uint64_t index, bool primary) {
  DisplayInfo d;
  d.name = "Display " + std::to_string(index);
  d.index = index;
  d.bounds.width = 1512;
  d.bounds.height = 982;
  d.is_primary = primary;
  return d;
}

TEST(ScreenshotSize, LongSideBecomes1400AndNothingIsEnlarged) {
  struct Case {
    std::uint32_t w, h;
    ImageSize out;
  };
  constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();
  for (const Case& c : {
           Case{0, 0, {1, 1}},
           Case{1, 1, {1, 1}},
           Case{1400, 1400, {1400, 1400}},
           Case{1400, 900, {1400, 900}},
           Case{1280, 800, {1280, 800}},
           Case{5120, 2880, {1400, 788}},  // 787.5 rounds away from zero
           Case{3024, 1964, {1400, 909}},
           Case{1964, 3024, {909, 1400}},
           Case{2560, 1600, {1400, 875}},
           Case{2800, 1, {1400, 1}},
           Case{2801, 0, {1400, 1}},  // a short side of 0 still gives 1
           Case{0, 1401, {1, 1400}},
           Case{1401, 1401, {1400, 1400}},
           Case{u32_max, u32_max, {1400, 1400}},
           Case{u32_max, 1, {1400, 1}},
       }) {
    EXPECT_EQ(screenshot_size(c.w, c.h), c.out) << c.w << " x " << c.h;
  }
}

TEST(SelectDisplay, FirstRuleThatAppliesWins) {
  FakeClock clock;
  FakeDesktop desktop(clock);
  ServerState state(desktop, clock);
  const std::vector<DisplayInfo> two = {display_info(0, false), display_info(1, true)};

  EXPECT_EQ(select_display(state, {}, std::nullopt).error(), "no displays found");
  EXPECT_EQ(select_display(state, {}, 0).error(), "no displays found");
  EXPECT_EQ(select_display(state, two, 5).error(), "display 5 does not exist (2 displays)");
  EXPECT_EQ(select_display(state, two, 2).error(), "display 2 does not exist (2 displays)");
  EXPECT_EQ(select_display(state, two, std::numeric_limits<std::uint64_t>::max()).error(),
            "display 18446744073709551615 does not exist (2 displays)");
  EXPECT_EQ(select_display(state, two, 0), 0u);
  EXPECT_EQ(select_display(state, two, std::nullopt), 1u);  // the primary one

  state.last_display = 0;
  EXPECT_EQ(select_display(state, two, std::nullopt), 0u);
  EXPECT_EQ(select_display(state, two, 1), 1u);  // a request beats the last display

  // The last display was removed since: fall back to the primary display, then to index 0.
  state.last_display = 1;
  const std::vector<DisplayInfo> one_primary = {display_info(0, true)};
  EXPECT_EQ(select_display(state, one_primary, std::nullopt), 0u);
  const std::vector<DisplayInfo> no_primary = {display_info(0, false), display_info(1, false)};
  state.last_display = 7;
  EXPECT_EQ(select_display(state, no_primary, std::nullopt), 0u);
}

TEST(RequestedDisplay, ReadsNumbersAndNumericStrings) {
  struct Case {
    JsonValue value;
    std::optional<std::uint64_t> out;
  };
  const std::vector<Case> cases = {
      {JsonValue(std::uint64_t{1}), 1},
      {JsonValue(-3.0), 0},
      {JsonValue(std::int64_t{-3}), 0},
      {JsonValue(1.9), 1},
      {JsonValue("2"), 2},
      {JsonValue(" 1 "), 1},
      {JsonValue("nan"), 0},
      {JsonValue(1e30), std::numeric_limits<std::uint64_t>::max()},
      {JsonValue(true), std::nullopt},
      {JsonValue(nullptr), std::nullopt},
      {JsonValue("one"), std::nullopt},
      {JsonValue::array({JsonValue(std::uint64_t{1})}), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requested_display(JsonValue::object({{"display", c.value}})), c.out);
  }
  EXPECT_EQ(requested_display(JsonValue::object({})), std::nullopt);
  EXPECT_EQ(requested_display(JsonValue("1")), std::nullopt);  // not an object
}

class MapPointTest : public ::testing::Test {
 protected:
  FakeClock clock;
  FakeDesktop desktop{clock};
  ServerState state{desktop, clock};

  std::expected<Point, std::string> map(JsonValue x, JsonValue y) {
    return map_point(state, JsonValue::object({{"x", std::move(x)}, {"y", std::move(y)}}), "x",
                     "y");
  }
  // What map answers when it fails with `text`, to compare with whatever it answered.
  static std::expected<Point, std::string> failure(std::string_view text) {
    return std::unexpected(std::string(text));
  }
};

TEST_F(MapPointTest, ScalesClampsAndRoundsOnTheMappedDisplay) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ScreenMapping mapping;
    JsonValue x, y;
    Point out;
  };
  // A display left of the main one, 1512 x 982 points, shown at 1400 x 909 pixels.
  const ScreenMapping left{1, {-1512, 0, 1512, 982}, {1400, 909}};
  const ScreenMapping square{0, {0, 0, 100, 100}, {100, 100}};
  const std::vector<Case> cases = {
      {left, JsonValue(700.0), JsonValue(454.5), {-756, 491}},
      {left, JsonValue(std::uint64_t{5000}), JsonValue(-20.0), {-1, 0}},
      {left, JsonValue(0.0), JsonValue(0.0), {-1512, 0}},
      {left, JsonValue(1399.5), JsonValue(908.5), {-1, 981}},
      {left, JsonValue(-1e300), JsonValue(1e300), {-1512, 981}},
      {square, JsonValue(0.4), JsonValue(0.5), {0, 1}},
      {square, JsonValue(99.9), JsonValue(99.4), {99, 99}},
      {square, JsonValue(" 12 "), JsonValue("7.5"), {12, 8}},
      // Not a number: the last column (and row).
      {square, JsonValue("nan"), JsonValue("NaN"), {99, 99}},
      {square, JsonValue(kNaN), JsonValue(0.0), {99, 0}},
      // A display of no width keeps every position on its origin.
      {{0, {10, 20, 0, 0}, {1, 1}}, JsonValue(0.7), JsonValue(0.2), {10, 20}},
      // Extreme origins saturate instead of wrapping.
      {{0, {2147483600, -2147483600, 4000, 4000}, {1000, 1000}},
       JsonValue(999.0),
       JsonValue(0.0),
       {2147483647, -2147483600}},
      // A screenshot larger than the display (more pixels than points).
      {{0, {0, 0, 1512, 982}, {3024, 1964}}, JsonValue(3.0), JsonValue(1.0), {2, 1}},
  };
  for (const Case& c : cases) {
    state.screen_mapping = c.mapping;
    state.last_display = c.mapping.display;
    auto point = map(c.x, c.y);
    ASSERT_TRUE(point) << point.error();
    EXPECT_EQ(*point, c.out);
    EXPECT_EQ(state.screen_mapping, c.mapping);  // an existing mapping is never replaced
  }
}

TEST_F(MapPointTest, SetsUpTheDefaultDisplayBeforeAnyScreenshot) {
  desktop.add_display(FakeDesktop::make_display("Side", -1512, 0, 1512, 982, 2.0f, false, 4));
  desktop.add_display(FakeDesktop::make_display("Main", 0, 0, 1512, 982, 2.0f, true, 9));
  auto point = map(JsonValue(1400.0), JsonValue(909.0));
  ASSERT_TRUE(point) << point.error();
  EXPECT_EQ(*point, (Point{1511, 981}));
  EXPECT_EQ(state.screen_mapping, (ScreenMapping{1, {0, 0, 1512, 982}, {1400, 909}}));
  EXPECT_EQ(state.last_display, 1u);

  // While the displays stay as they were, the mapping stands and they are not listed again.
  const std::size_t lists = desktop.list_displays_calls;
  EXPECT_EQ(map(JsonValue(0.0), JsonValue(0.0)), (Point{0, 0}));
  EXPECT_EQ(desktop.list_displays_calls, lists);

  // The client never saw this display, so once it changes the default display is mapped anew.
  desktop.displays[1].info.bounds.width = 1000;
  desktop.displays[1].info.physical_width = 2000;
  EXPECT_EQ(map(JsonValue(1400.0), JsonValue(909.0)), (Point{999, 649}));
  EXPECT_EQ(state.screen_mapping, (ScreenMapping{1, {0, 0, 1000, 982}, {1400, 1375}}));
  desktop.displays.clear();
  EXPECT_EQ(map(JsonValue(0.0), JsonValue(0.0)), failure("no displays found"));
}

TEST_F(MapPointTest, FailuresLeaveTheStateAlone) {
  desktop.add_display(FakeDesktop::make_display("Main", 0, 0, 1512, 982, 2.0f, true, 9));
  EXPECT_EQ(map_point(state, JsonValue::object({{"x", JsonValue(1.0)}}), "x", "y").error(),
            "missing number argument `y`");
  EXPECT_EQ(map_point(state, JsonValue::object({{"y", JsonValue(1.0)}}), "x", "y").error(),
            "missing number argument `x`");
  EXPECT_EQ(map_point(state, JsonValue::object({{"x1", JsonValue(1.0)}, {"y1", JsonValue(true)}}),
                      "x1", "y1")
                .error(),
            "missing number argument `y1`");
  EXPECT_FALSE(state.screen_mapping);
  EXPECT_FALSE(state.last_display);

  desktop.display_list_error = "CGGetActiveDisplayList failed: CGError(1001)";
  EXPECT_EQ(map(JsonValue(1.0), JsonValue(1.0)).error(),
            "cannot list displays: CGGetActiveDisplayList failed: CGError(1001)");
  desktop.display_list_error.reset();
  desktop.displays.clear();
  EXPECT_EQ(map(JsonValue(1.0), JsonValue(1.0)).error(), "no displays found");
  EXPECT_FALSE(state.screen_mapping);
  EXPECT_FALSE(state.last_display);
}

// After a screenshot of the display "Main" (entry 1, 1512 x 982 points at 3024 x 1964
// pixels, shown at 1400 x 909), the displays change before the next position.
class ChangedDisplays : public MapPointTest {
 protected:
  void SetUp() override {
    desktop.add_display(FakeDesktop::make_display("Side", -1280, 0, 1280, 800, 1.0f, false, 4));
    desktop.add_display(FakeDesktop::make_display("Main", 0, 0, 1512, 982, 2.0f, true, 9));
    screenshot_of_main();
  }

  void screenshot_of_main() {
    const auto generation = desktop.display_generation();
    const auto displays = desktop.list_displays();
    record_mapping(state, 1, (*displays)[1], {1400, 909}, generation);
  }

  DisplayInfo& main() {
    for (auto& d : desktop.displays) {
      if (d.info.name == "Main") return d.info;
    }
    throw std::logic_error("no display Main");
  }
};

TEST_F(ChangedDisplays, PositionsFailOnceTheScreenshotsDisplayIsGoneOrDifferent) {
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"removed", [&] { desktop.displays.pop_back(); }},
      {"moved right", [&] { main().bounds.x = 1; }},
      {"moved down", [&] { main().bounds.y = -10; }},
      {"narrower", [&] { main().bounds.width = 1280; }},
      {"lower", [&] { main().bounds.height = 800; }},
      {"other pixel size", [&] { main().physical_width = main().physical_height = 1000; }},
      {"other scale factor", [&] { main().scale_factor = 1.0f; }},
      {"renamed", [&] { main().name = "Other"; }},
      {"replaced by another", [&] { desktop.displays[1] = FakeDesktop::make_display("Next", 0, 0, 1512, 982, 2.0f, true, 9); }},
  };
  for (const auto& [name, change] : changes) {
    change();
    const auto mapping = state.screen_mapping;
    const auto last = state.last_display;
    const auto mapped = state.mapped_display;
    EXPECT_EQ(map(JsonValue(700.0), JsonValue(454.5)), failure(kDisplayChangedText)) << name;
    EXPECT_EQ(state.screen_mapping, mapping) << name;
    EXPECT_EQ(state.last_display, last) << name;
    EXPECT_EQ(state.mapped_display, mapped) << name;
    // It stays refused until a screenshot of the display as it is now.
    EXPECT_EQ(map(JsonValue(700.0), JsonValue(454.5)), failure(kDisplayChangedText)) << name;

    desktop.displays.clear();
    SetUp();
    EXPECT_EQ(map(JsonValue(700.0), JsonValue(454.5)), (Point{756, 491})) << name;
  }
}

TEST_F(ChangedDisplays, TheDisplayStillShownKeepsItsMappingWhereverItIsListed) {
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"another display moved", [&] { desktop.displays[0].info.bounds.x = -1000; }},
      {"another display resized", [&] { desktop.displays[0].info.bounds.height = 1200; }},
      {"no longer primary", [&] { main().is_primary = false; }},
      {"a display added after it", [&] { desktop.add_display(FakeDesktop::make_display("Far", 1512, 0, 800, 600, 1.0f, false, 5)); }},
      {"the display before it removed", [&] { desktop.displays.erase(desktop.displays.begin()); }},
      {"a display added before it", [&] {
         desktop.displays.insert(desktop.displays.begin(), FakeDesktop::make_display("Top", 0, -600, 800, 600, 1.0f, false, 6));
       }},
  };
  for (const auto& [name, change] : changes) {
    change();
    EXPECT_EQ(map(JsonValue(700.0), JsonValue(454.5)), (Point{756, 491})) << name;
    // The mapping names the display's entry now, so that the next screenshot shows it again.
    const auto entry = static_cast<std::uint64_t>(
        std::ranges::find(desktop.displays, std::string("Main"), [](const auto& d) { return d.info.name; }) -
        desktop.displays.begin());
    EXPECT_EQ(state.last_display, entry) << name;
    EXPECT_EQ(state.screen_mapping->display, entry) << name;
    EXPECT_EQ(state.screen_mapping->image.width, 1400u) << name;
  }
}

TEST_F(ChangedDisplays, TheDisplaysAreListedOnlyWhenTheGenerationMoved) {
  const auto lists = [&] { return desktop.list_displays_calls; };
  const std::size_t start = lists();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(map(JsonValue(1.0), JsonValue(1.0)));
  EXPECT_EQ(lists(), start);

  // A change elsewhere is looked at once, then the generation is known again.
  desktop.displays[0].info.bounds.x = -1000;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(map(JsonValue(1.0), JsonValue(1.0)));
  EXPECT_EQ(lists(), start + 1);

  // A desktop that cannot tell has its displays listed for every position.
  desktop.reports_display_generation = false;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(map(JsonValue(1.0), JsonValue(1.0)));
  EXPECT_EQ(lists(), start + 4);
  main().bounds.width = 1000;
  EXPECT_EQ(map(JsonValue(1.0), JsonValue(1.0)), failure(kDisplayChangedText));
}

TEST_F(ChangedDisplays, DisplaysThatCannotBeListedAfterAChangeFailTheCall) {
  main().bounds.x = 5;
  desktop.display_list_error = "CGGetActiveDisplayList failed: CGError(1001)";
  EXPECT_EQ(map(JsonValue(1.0), JsonValue(1.0)),
            failure("cannot list displays: CGGetActiveDisplayList failed: CGError(1001)"));
  // Back where the screenshot showed it, the display maps again.
  desktop.display_list_error.reset();
  main().bounds.x = 0;
  EXPECT_EQ(map(JsonValue(1.0), JsonValue(1.0)), (Point{1, 1}));
}

}  // namespace
}  // namespace zelvan

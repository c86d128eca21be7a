// The pointer tools through tools/call, with the events and pauses the fake recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "support/event_log.h"
#include "support/session.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeDesktop;
using Kind = testing::PostedEvent::Kind;

class PointerTools : public ::testing::Test {
 protected:
  // One display of 1000 x 800 points at the origin: screenshot pixels are screen points.
  void SetUp() override { s.desktop.add_display(FakeDesktop::make_display("Main", 0, 0, 1000, 800, 1.0f, true, 1)); }

  testing::Session::Outcome call(std::string_view tool, std::string_view arguments) {
    return s.call_tool_text(tool, arguments);
  }
  void expect_success(std::string_view tool, std::string_view arguments, std::string_view text) {
    const auto outcome = call(tool, arguments);
    EXPECT_FALSE(outcome.is_error) << arguments << ": " << outcome.text;
    EXPECT_EQ(outcome.text, text) << arguments;
  }
  void expect_failure(std::string_view tool, std::string_view arguments, std::string_view text) {
    const auto outcome = call(tool, arguments);
    EXPECT_TRUE(outcome.is_error) << arguments;
    EXPECT_EQ(outcome.text, text) << arguments;
  }
  std::vector<std::string> log() { return testing::describe(s.desktop.input.events); }
  std::vector<std::chrono::milliseconds>& pauses() { return s.clock.pauses; }

  testing::Session s;
};

TEST_F(PointerTools, MoveRepliesWithTheScreenPoint) {
  expect_success("move", R"({"x":100,"y":200})", "moved to screen (100, 200)");
  EXPECT_THAT(log(), ElementsAre("move 100,200"));
  EXPECT_TRUE(pauses().empty());
}

TEST_F(PointerTools, NegativeScreenPointsKeepTheirSign) {
  s.desktop.displays.clear();
  s.desktop.add_display(FakeDesktop::make_display("Left", -1280, -100, 1280, 800, 1.0f, true, 2));
  expect_success("move", R"({"x":0,"y":300})", "moved to screen (-1280, 200)");
}

TEST_F(PointerTools, ClickButtonRule) {
  const struct {
    const char* arguments;
    const char* reply;
    const char* down;
  } cases[] = {
      {R"({"x":100,"y":200})", "clicked left at screen (100, 200)", "left down 1"},
      {R"({"x":100,"y":200,"button":""})", "clicked left at screen (100, 200)", "left down 1"},
      {R"({"x":100,"y":200,"button":5})", "clicked left at screen (100, 200)", "left down 1"},
      {R"({"x":100,"y":200,"button":null})", "clicked left at screen (100, 200)", "left down 1"},
      {R"({"x":100,"y":200,"button":"right"})", "clicked right at screen (100, 200)", "right down 1"},
      {R"({"x":100,"y":200,"button":"middle"})", "clicked middle at screen (100, 200)", "middle down 1"},
  };
  for (const auto& c : cases) {
    s.desktop.input.events.clear();
    s.clock.advance(1s);  // keep the clicks apart, each a single click
    pauses().clear();
    expect_success("click", c.arguments, c.reply);
    ASSERT_EQ(log().size(), 3u) << c.arguments;
    EXPECT_EQ(log()[0], "move 100,200");
    EXPECT_EQ(log()[1], c.down);
    EXPECT_THAT(pauses(), ElementsAre(30ms));
  }
}

TEST_F(PointerTools, UnknownButtonPostsNothing) {
  expect_failure("click", R"({"x":100,"y":200,"button":"Left"})", "unknown button: Left");
  expect_failure("click", R"({"x":100,"y":200,"button":" left"})", "unknown button:  left");
  EXPECT_TRUE(s.desktop.input.events.empty());
  EXPECT_FALSE(s.state.input_controller);
}

TEST_F(PointerTools, CoordinatesAreReadBeforeTheButton) {
  expect_failure("click", R"({"y":200,"button":"Left"})", "missing number argument `x`");
  expect_failure("drag", R"({"x1":1,"y1":2,"x2":3})", "missing number argument `y2`");
  EXPECT_TRUE(s.desktop.input.events.empty());
}

TEST_F(PointerTools, TwoQuickClicksMakeADoubleClick) {
  expect_success("click", R"({"x":100,"y":200})", "clicked left at screen (100, 200)");
  expect_success("click", R"({"x":100,"y":200})", "clicked left at screen (100, 200)");
  EXPECT_THAT(log(), ElementsAre("move 100,200", "left down 1", "left up 1", "move 100,200",
                                 "left down 2", "left up 2"));
}

TEST_F(PointerTools, DoubleClick) {
  expect_success("double_click", R"({"x":100,"y":200})", "double-clicked at screen (100, 200)");
  EXPECT_THAT(log(), ElementsAre("move 100,200", "left down 1", "left up 1", "left down 2", "left up 2"));
  EXPECT_THAT(pauses(), ElementsAre(30ms, 40ms));
}

TEST_F(PointerTools, DoubleClickStopsAfterAFailedFirstClick) {
  s.desktop.input.fail_kind = Kind::mouse_button;
  s.desktop.input.fail_after = 2;  // the first up event
  expect_failure("double_click", R"({"x":100,"y":200})",
                 "simulating input failed: (failed creating event to enter mouse button)");
  EXPECT_THAT(log(), ElementsAre("move 100,200", "left down 1"));
  EXPECT_THAT(pauses(), ElementsAre(30ms));
}

TEST_F(PointerTools, DragToTheSamePoint) {
  expect_success("drag", R"({"x1":100,"y1":200,"x2":100,"y2":200})",
                 "dragged from screen (100, 200) to (100, 200)");
  std::vector<std::string> expected{"move 100,200", "left down 1"};
  for (int i = 0; i < 12; ++i) expected.push_back("left_drag 100,200");
  expected.push_back("left up 1");
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(pauses().size(), 14u);
  EXPECT_EQ(std::accumulate(pauses().begin(), pauses().end(), 0ms), 260ms);
  EXPECT_EQ(pauses().front(), 40ms);
  EXPECT_EQ(pauses().back(), 40ms);
}

TEST_F(PointerTools, DragStepsRoundHalvesAwayFromZero) {
  expect_success("drag", R"({"x1":100,"y1":200,"x2":106,"y2":194})",
                 "dragged from screen (100, 200) to (106, 194)");
  const auto events = log();
  ASSERT_EQ(events.size(), 15u);
  const std::vector<std::string> steps(events.begin() + 2, events.end() - 1);
  EXPECT_THAT(steps, ElementsAre("left_drag 101,200", "left_drag 101,199", "left_drag 102,199",
                                 "left_drag 102,198", "left_drag 103,198", "left_drag 103,197",
                                 "left_drag 104,197", "left_drag 104,196", "left_drag 105,196",
                                 "left_drag 105,195", "left_drag 106,195", "left_drag 106,194"));
}

TEST_F(PointerTools, DragReleasesTheButtonAfterAFailedMove) {
  s.desktop.input.fail_kind = Kind::pointer_move;
  s.desktop.input.fail_after = 4;  // move, down, two drags: the third drag fails
  expect_failure("drag", R"({"x1":100,"y1":200,"x2":300,"y2":400})",
                 "simulating input failed: (failed creating event to move the mouse)");
  EXPECT_EQ(log().back(), "left up 1");
  EXPECT_EQ(log().size(), 5u);
  EXPECT_EQ(s.desktop.input.buttons, 0u);
  EXPECT_THAT(pauses(), ElementsAre(40ms, 15ms, 15ms, 15ms, 40ms));
}

TEST_F(PointerTools, DragReportsAFailedRelease) {
  s.desktop.input.fail_kind = Kind::mouse_button;
  s.desktop.input.fail_after = 14;
  expect_failure("drag", R"({"x1":100,"y1":200,"x2":300,"y2":400})",
                 "simulating input failed: (failed creating event to enter mouse button)");
  EXPECT_EQ(log().size(), 14u);
}

TEST_F(PointerTools, DragReportsTheFailedMoveOverTheFailedRelease) {
  s.desktop.input.fails = [](const testing::PostedEvent& e) {
    return (e.kind == Kind::pointer_move && e.dragging == MouseButton::left) ||
           (e.kind == Kind::mouse_button && !e.down);
  };
  expect_failure("drag", R"({"x1":100,"y1":200,"x2":300,"y2":400})",
                 "simulating input failed: (failed creating event to move the mouse)");
  EXPECT_THAT(log(), ElementsAre("move 100,200", "left down 1"));
  EXPECT_THAT(pauses(), ElementsAre(40ms, 15ms, 40ms));
}

TEST_F(PointerTools, DragWithAFailedPressPostsNothingMore) {
  s.desktop.input.fail_kind = Kind::mouse_button;
  expect_failure("drag", R"({"x1":100,"y1":200,"x2":300,"y2":400})",
                 "simulating input failed: (failed creating event to enter mouse button)");
  EXPECT_THAT(log(), ElementsAre("move 100,200"));
  EXPECT_THAT(pauses(), ElementsAre(40ms));
}

TEST_F(PointerTools, ScrollAmountsDefaultsAndClamping) {
  const struct {
    const char* arguments;
    const char* reply;
    std::vector<std::string> wheel;
  } cases[] = {
      {R"({"x":100,"y":200})", "scrolled dx=0 dy=3 at screen (100, 200)", {"scroll v 3"}},
      {R"({"x":100,"y":200,"dx":2})", "scrolled dx=2 dy=0 at screen (100, 200)", {"scroll h 2"}},
      {R"({"x":100,"y":200,"dx":null})", "scrolled dx=0 dy=0 at screen (100, 200)", {}},
      {R"({"x":100,"y":200,"dx":"left"})", "scrolled dx=0 dy=0 at screen (100, 200)", {}},
      {R"({"x":100,"y":200,"dy":120})", "scrolled dx=0 dy=120 at screen (100, 200)", {"scroll v 50"}},
      {R"({"x":100,"y":200,"dy":-120,"dx":-51})", "scrolled dx=-51 dy=-120 at screen (100, 200)",
       {"scroll v -50", "scroll h -50"}},
      {R"({"x":100,"y":200,"dy":2.5})", "scrolled dx=0 dy=3 at screen (100, 200)", {"scroll v 3"}},
      {R"({"x":100,"y":200,"dy":-2.5})", "scrolled dx=0 dy=-3 at screen (100, 200)", {"scroll v -3"}},
      {R"({"x":100,"y":200,"dy":2.4999})", "scrolled dx=0 dy=2 at screen (100, 200)", {"scroll v 2"}},
      {R"({"x":100,"y":200,"dy":"7"})", "scrolled dx=0 dy=7 at screen (100, 200)", {"scroll v 7"}},
      {R"({"x":100,"y":200,"dy":1e20})", "scrolled dx=0 dy=2147483647 at screen (100, 200)",
       {"scroll v 50"}},
      {R"({"x":100,"y":200,"dy":-1e20})", "scrolled dx=0 dy=-2147483648 at screen (100, 200)",
       {"scroll v -50"}},
      {R"({"x":100,"y":200,"dy":"nan"})", "scrolled dx=0 dy=0 at screen (100, 200)", {}},
      {R"({"x":100,"y":200,"dy":"-inf","dx":"inf"})",
       "scrolled dx=2147483647 dy=-2147483648 at screen (100, 200)", {"scroll v -50", "scroll h 50"}},
      {R"({"x":100,"y":200,"dy":0,"dx":0})", "scrolled dx=0 dy=0 at screen (100, 200)", {}},
  };
  for (const auto& c : cases) {
    s.desktop.input.events.clear();
    pauses().clear();
    expect_success("scroll", c.arguments, c.reply);
    std::vector<std::string> expected{"move 100,200"};
    expected.insert(expected.end(), c.wheel.begin(), c.wheel.end());
    EXPECT_EQ(log(), expected) << c.arguments;
    EXPECT_THAT(pauses(), ElementsAre(30ms));
  }
}

TEST_F(PointerTools, WithoutAccessibilityNothingIsPostedUntilItIsGranted) {
  s.desktop.accessibility = false;
  for (const char* tool : {"move", "click", "double_click", "scroll"}) {
    expect_failure(tool, R"({"x":100,"y":200})", testing::kInputPermissionText);
  }
  expect_failure("drag", R"({"x1":1,"y1":2,"x2":3,"y2":4})", testing::kInputPermissionText);
  EXPECT_TRUE(s.desktop.input.events.empty());
  EXPECT_TRUE(pauses().empty());
  EXPECT_FALSE(s.state.input_controller);
  EXPECT_EQ(s.desktop.open_input_calls, 0u);

  s.desktop.accessibility = true;
  expect_success("click", R"({"x":100,"y":200})", "clicked left at screen (100, 200)");
  EXPECT_TRUE(s.state.input_controller);
  EXPECT_EQ(log().size(), 3u);
}

TEST_F(PointerTools, EveryToolRefusesADisplayThatChangedSinceTheScreenshot) {
  const char* const calls[][2] = {
      {"move", R"({"x":100,"y":200})"},
      {"click", R"({"x":100,"y":200,"button":"right"})"},
      {"double_click", R"({"x":100,"y":200})"},
      {"drag", R"({"x1":100,"y1":200,"x2":300,"y2":400})"},
      {"scroll", R"({"x":100,"y":200,"dy":2})"},
  };
  ASSERT_FALSE(call("screenshot", "{}").is_error);
  s.desktop.displays[0] = FakeDesktop::make_display("Main", 0, 0, 800, 600, 1.0f, true, 1);
  for (const auto& [tool, arguments] : calls) {
    expect_failure(tool, arguments, "the display changed since the last screenshot; take a new screenshot");
  }
  EXPECT_TRUE(log().empty());
  EXPECT_TRUE(pauses().empty());
  EXPECT_FALSE(s.state.input_controller);  // refused before any input was opened

  // A screenshot of the display as it is now makes the tools act again.
  ASSERT_FALSE(call("screenshot", "{}").is_error);
  expect_success("click", R"({"x":900,"y":200})", "clicked left at screen (799, 200)");
}

TEST_F(PointerTools, NoDisplayToMapToPostsNothing) {
  s.desktop.displays.clear();
  expect_failure("move", R"({"x":1,"y":2})", "no displays found");
  EXPECT_TRUE(s.desktop.input.events.empty());
}

}  // namespace
}  // namespace zelvan

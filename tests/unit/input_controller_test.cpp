#include "native/input_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/event_log.h"
#include "support/fake_desktop.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::describe;
using Kind = testing::PostedEvent::Kind;

class InputControllerTest : public ::testing::Test {
 protected:
  InputController& controller() {
    if (!controller_) {
      auto created = InputController::create(desktop, clock);
      EXPECT_TRUE(created.has_value()) << created.error();
      controller_.emplace(std::move(*created));
    }
    return *controller_;
  }
  std::vector<testing::PostedEvent>& events() { return desktop.input.events; }
  std::vector<std::string> log() { return describe(events()); }
  std::vector<std::int64_t> click_counts() {
    std::vector<std::int64_t> counts;
    for (const auto& e : events()) counts.push_back(e.click_count);
    return counts;
  }
  // The keyboard state each event carried ("Command+c", "caps", "").
  std::vector<std::string> keyboards() {
    std::vector<std::string> states;
    for (const auto& e : events()) states.push_back(testing::keyboard_text(e));
    return states;
  }
  void click(MouseButton button = MouseButton::left) {
    ASSERT_TRUE(controller().mouse_button(button, Direction::click));
  }

  testing::FakeClock clock;
  testing::FakeDesktop desktop{clock};
  std::optional<InputController> controller_;
};

TEST_F(InputControllerTest, WithoutAccessibilityNothingIsOpened) {
  desktop.accessibility = false;
  auto created = InputController::create(desktop, clock);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), testing::kInputPermissionText);
  EXPECT_EQ(desktop.open_input_calls, 0u);
}

TEST_F(InputControllerTest, WhereNoSettingCanGrantInputTheDesktopsReasonIsTheFailure) {
  desktop.accessibility = false;
  desktop.accessibility_shortfall = "the compositor offers no virtual keyboard";
  auto created = InputController::create(desktop, clock);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "simulating input failed: (the compositor offers no virtual keyboard)");
  EXPECT_EQ(desktop.open_input_calls, 0u);
}

TEST_F(InputControllerTest, BackEndErrorIsPassedOnUnchanged) {
  desktop.open_input_error = "some complete text";
  auto created = InputController::create(desktop, clock);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(), "some complete text");
}

TEST_F(InputControllerTest, ClicksInsideTheIntervalCountUp) {
  desktop.input.double_click_interval = 0.5;
  desktop.input.pointer = {7, 9};
  click();
  clock.advance(100ms);
  click();
  clock.advance(100ms);
  click();
  EXPECT_THAT(click_counts(), ElementsAre(1, 1, 2, 2, 3, 3));
  EXPECT_THAT(log(), ElementsAre("left down 1", "left up 1", "left down 2", "left up 2",
                                 "left down 3", "left up 3"));
  EXPECT_EQ(events().front().x, 7);
  EXPECT_EQ(events().front().y, 9);
}

TEST_F(InputControllerTest, ClicksAtOrBeyondTheIntervalStartAgain) {
  desktop.input.double_click_interval = 0.5;
  click();
  clock.advance(600ms);
  click();
  clock.advance(500ms);  // exactly the interval is no longer inside it
  click();
  EXPECT_THAT(click_counts(), ElementsAre(1, 1, 1, 1, 1, 1));
}

TEST_F(InputControllerTest, EachButtonCountsOnItsOwn) {
  click(MouseButton::left);
  click(MouseButton::right);
  click(MouseButton::left);
  click(MouseButton::middle);
  EXPECT_THAT(log(), ElementsAre("left down 1", "left up 1", "right down 1", "right up 1",
                                 "left down 2", "left up 2", "middle down 1", "middle up 1"));
}

TEST_F(InputControllerTest, ReleaseUsesTheRecordWithoutChangingIt) {
  ASSERT_TRUE(controller().mouse_button(MouseButton::left, Direction::release));
  ASSERT_TRUE(controller().mouse_button(MouseButton::left, Direction::press));
  ASSERT_TRUE(controller().mouse_button(MouseButton::left, Direction::release));
  ASSERT_TRUE(controller().mouse_button(MouseButton::left, Direction::release));
  ASSERT_TRUE(controller().mouse_button(MouseButton::left, Direction::press));
  EXPECT_THAT(log(), ElementsAre("left up 0", "left down 1", "left up 1", "left up 1", "left down 2"));
}

TEST_F(InputControllerTest, MovesBecomeDragsWhileAButtonIsDown) {
  const struct {
    unsigned buttons;
    const char* expected;
  } cases[] = {
      {0, "move 3,-4"},
      {kLeftButtonBit, "left_drag 3,-4"},
      {kRightButtonBit, "right_drag 3,-4"},
      {kLeftButtonBit | kRightButtonBit, "left_drag 3,-4"},
      {kMiddleButtonBit, "middle_drag 3,-4"},
      {kLeftButtonBit | kMiddleButtonBit, "left_drag 3,-4"},
      {kRightButtonBit | kMiddleButtonBit, "right_drag 3,-4"},
  };
  for (const auto& c : cases) {
    desktop.input.buttons = c.buttons;
    events().clear();
    ASSERT_TRUE(controller().move_pointer(3, -4));
    EXPECT_THAT(log(), ElementsAre(c.expected)) << c.buttons;
  }
}

// The system reports a just-posted button late: for a button this controller has posted, its
// own record decides; for the others, the system's answer.
TEST_F(InputControllerTest, ItsOwnButtonRecordWinsOverTheSystemsLateAnswer) {
  const struct {
    unsigned system_buttons;
    std::vector<std::pair<MouseButton, Direction>> posted;
    const char* expected;
  } cases[] = {
      {0, {{MouseButton::left, Direction::press}}, "left_drag 5,6"},
      {kLeftButtonBit, {{MouseButton::left, Direction::press}, {MouseButton::left, Direction::release}},
       "move 5,6"},
      {kRightButtonBit, {{MouseButton::right, Direction::click}}, "move 5,6"},
      {kRightButtonBit, {{MouseButton::left, Direction::click}}, "right_drag 5,6"},
      {kLeftButtonBit, {{MouseButton::middle, Direction::press}}, "left_drag 5,6"},
      {0, {{MouseButton::middle, Direction::press}}, "middle_drag 5,6"},
      {0, {{MouseButton::right, Direction::press}, {MouseButton::middle, Direction::press}}, "right_drag 5,6"},
  };
  for (const auto& c : cases) {
    testing::FakeDesktop fresh{clock};
    auto created = InputController::create(fresh, clock);
    ASSERT_TRUE(created.has_value());
    for (const auto& [button, direction] : c.posted) ASSERT_TRUE(created->mouse_button(button, direction));
    fresh.input.buttons = c.system_buttons;
    fresh.input.events.clear();
    ASSERT_TRUE(created->move_pointer(5, 6));
    EXPECT_THAT(describe(fresh.input.events), ElementsAre(c.expected)) << c.expected;
    created->close();
  }
}

// Buttons go where the latest move went, even while the system still reports the pointer
// where it was; before any move, where the system says it is.
TEST_F(InputControllerTest, ButtonsGoWhereTheLatestMoveWent) {
  desktop.input.pointer = {1, 2};
  click();
  ASSERT_TRUE(controller().move_pointer(30, 40));
  desktop.input.pointer = {1, 2};  // not yet where the move went
  click();
  desktop.input.fail_kind = Kind::pointer_move;
  EXPECT_FALSE(controller().move_pointer(70, 80));
  click(MouseButton::right);
  std::vector<std::string> positions;
  for (const auto& e : events()) {
    if (e.kind == Kind::mouse_button) positions.push_back(std::to_string(e.x) + "," + std::to_string(e.y));
  }
  EXPECT_THAT(positions, ElementsAre("1,2", "1,2", "30,40", "30,40", "30,40", "30,40"));
}

TEST_F(InputControllerTest, ScrollPostsVerticalThenHorizontalWithNegatedAmounts) {
  ASSERT_TRUE(controller().scroll_wheel(0, 3));
  ASSERT_TRUE(controller().scroll_wheel(2, 0));
  ASSERT_TRUE(controller().scroll_wheel(-4, -5));
  ASSERT_TRUE(controller().scroll_wheel(0, 0));
  EXPECT_THAT(log(), ElementsAre("scroll v 3", "scroll h 2", "scroll v -5", "scroll h -4"));
}

TEST_F(InputControllerTest, FailedVerticalScrollSkipsTheHorizontalOne) {
  desktop.input.fail_kind = Kind::scroll;
  auto scrolled = controller().scroll_wheel(2, 3);
  ASSERT_FALSE(scrolled);
  EXPECT_EQ(scrolled.error(), "simulating input failed: (failed creating event to scroll)");
  desktop.input.fail_count = 1;
  EXPECT_FALSE(controller().scroll_wheel(2, 3));
  EXPECT_TRUE(events().empty());
}

TEST_F(InputControllerTest, HeldCommandGoesWithLaterEventsUntilReleased) {
  auto& c = controller();
  ASSERT_TRUE(c.press_key(NamedKey::Command, Direction::press));
  ASSERT_TRUE(c.press_key(U'c', Direction::click));
  ASSERT_TRUE(c.move_pointer(1, 1));
  ASSERT_TRUE(c.mouse_button(MouseButton::left, Direction::click));
  ASSERT_TRUE(c.scroll_wheel(0, 1));
  ASSERT_TRUE(c.press_key(NamedKey::Command, Direction::release));
  ASSERT_TRUE(c.move_pointer(2, 2));
  EXPECT_THAT(log(), ElementsAre("v Command", "v c", "^ c", "move 1,1", "left down 1", "left up 1",
                                 "scroll v 1", "^ Command", "move 2,2"));
  // A key's own down already holds it; its up no longer does.
  EXPECT_THAT(keyboards(), ElementsAre("Command", "Command+c", "Command", "Command", "Command",
                                       "Command", "Command", "", ""));
  EXPECT_TRUE(c.held_keys().empty());
}

TEST_F(InputControllerTest, ModifiersAddUpAndAReleaseDropsItsOwn) {
  auto& c = controller();
  for (NamedKey key : {NamedKey::Control, NamedKey::Shift, NamedKey::Option, NamedKey::Command}) {
    ASSERT_TRUE(c.press_key(key, Direction::press));
  }
  ASSERT_TRUE(c.press_key(NamedKey::Shift, Direction::release));
  EXPECT_THAT(keyboards(), ElementsAre("Control", "Control+Shift", "Control+Shift+Option",
                                       "Control+Shift+Option+Command", "Control+Option+Command"));
  EXPECT_THAT(c.held_keys(), ElementsAre(InputKey{NamedKey::Control}, InputKey{NamedKey::Option},
                                         InputKey{NamedKey::Command}));
}

TEST_F(InputControllerTest, CapsLockTogglesOnEachPress) {
  auto& c = controller();
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::click));
  EXPECT_TRUE(c.caps_lock());
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::press));
  EXPECT_FALSE(c.caps_lock());
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::release));
  EXPECT_FALSE(c.caps_lock());
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::press));
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::release));
  EXPECT_TRUE(c.caps_lock());
  // Its own down already shows the new state; its release changes nothing.
  EXPECT_THAT(keyboards(), ElementsAre("CapsLock caps", "caps", "CapsLock", "", "CapsLock caps", "caps"));
}

TEST_F(InputControllerTest, AClickedKeyIsHeldOnlyForItsDownEvent) {
  for (NamedKey key : {NamedKey::UpArrow, NamedKey::Home, NamedKey::F1, NamedKey::F20, NamedKey::Return,
                       NamedKey::Backspace}) {
    events().clear();
    ASSERT_TRUE(controller().press_key(key, Direction::click));
    const std::string name = testing::key_name(key);
    EXPECT_THAT(keyboards(), ElementsAre(name, "")) << name;
  }
  ASSERT_TRUE(controller().press_key(NamedKey::UpArrow, Direction::press));
  ASSERT_TRUE(controller().move_pointer(0, 0));
  EXPECT_EQ(keyboards().back(), "UpArrow");
}

TEST_F(InputControllerTest, MediaKeysPostMediaEventsAndAreHeldLikeKeys) {
  auto& c = controller();
  ASSERT_TRUE(c.press_key(NamedKey::Shift, Direction::press));
  events().clear();
  ASSERT_TRUE(c.press_key(NamedKey::VolumeUp, Direction::click));
  ASSERT_TRUE(c.press_key(NamedKey::VolumeDown, Direction::click));
  ASSERT_TRUE(c.press_key(NamedKey::Mute, Direction::press));
  EXPECT_THAT(log(), ElementsAre("media v VolumeUp", "media ^ VolumeUp", "media v VolumeDown",
                                 "media ^ VolumeDown", "media v Mute"));
  EXPECT_THAT(c.held_keys(), ElementsAre(InputKey{NamedKey::Shift}, InputKey{NamedKey::Mute}));
  ASSERT_TRUE(c.move_pointer(0, 0));
  EXPECT_EQ(keyboards().back(), "Shift+Mute");
}

TEST_F(InputControllerTest, HeldKeysKeepPressOrderAndReleaseDropsEveryCopy) {
  auto& c = controller();
  for (InputKey key : {InputKey{U'a'}, InputKey{NamedKey::Shift}, InputKey{U'a'}, InputKey{U'b'}}) {
    ASSERT_TRUE(c.press_key(key, Direction::press));
  }
  ASSERT_TRUE(c.press_key(U'b', Direction::click));
  EXPECT_THAT(c.held_keys(), ElementsAre(InputKey{U'a'}, InputKey{NamedKey::Shift}, InputKey{U'a'},
                                         InputKey{U'b'}));
  ASSERT_TRUE(c.press_key(U'a', Direction::release));
  EXPECT_THAT(c.held_keys(), ElementsAre(InputKey{NamedKey::Shift}, InputKey{U'b'}));
}

TEST_F(InputControllerTest, FailedEventsReportTheirTextsAndChangeNothing) {
  const struct {
    Kind kind;
    std::size_t fail_after;
    InputKey key;
    Direction direction;
    const char* detail;
  } cases[] = {
      {Kind::key, 0, NamedKey::CapsLock, Direction::press, "failed creating event to press the key"},
      {Kind::key, 1, NamedKey::CapsLock, Direction::click, "failed creating event to release the key"},
      {Kind::media_key, 0, NamedKey::Mute, Direction::press, "failed creating event to press special key"},
      {Kind::media_key, 1, NamedKey::Mute, Direction::click, "failed creating event to release special key"},
  };
  for (const auto& f : cases) {
    testing::FakeClock fresh_clock;
    testing::FakeDesktop fresh{fresh_clock};
    fresh.input.fail_kind = f.kind;
    fresh.input.fail_after = f.fail_after;
    auto c = InputController::create(fresh, fresh_clock);
    ASSERT_TRUE(c);
    auto pressed = c->press_key(f.key, f.direction);
    ASSERT_FALSE(pressed);
    EXPECT_EQ(pressed.error(), std::string("simulating input failed: (") + f.detail + ")");
    EXPECT_TRUE(c->held_keys().empty()) << f.detail;
    if (f.fail_after == 0) {
      EXPECT_FALSE(c->caps_lock()) << f.detail;
    }
  }
  desktop.input.fail_kind = Kind::pointer_move;
  EXPECT_EQ(controller().move_pointer(0, 0).error(),
            "simulating input failed: (failed creating event to move the mouse)");
  desktop.input.fail_kind = Kind::mouse_button;
  EXPECT_EQ(controller().mouse_button(MouseButton::left, Direction::click).error(),
            "simulating input failed: (failed creating event to enter mouse button)");
  desktop.input.fail_kind = Kind::text;
  EXPECT_EQ(controller().type_text("x").error(),
            "simulating input failed: (failed creating event to enter the text)");
}

TEST_F(InputControllerTest, ABackEndThatKnowsWhyAPostFailedIsQuoted) {
  desktop.input.fail_kind = Kind::key;
  desktop.input.failure_detail = "lost the connection to X display :5";
  EXPECT_EQ(controller().press_key(NamedKey::Return, Direction::click).error(),
            "simulating input failed: (lost the connection to X display :5)");
}

TEST_F(InputControllerTest, FailedDownDoesNotCountAsAClick) {
  desktop.input.fail_kind = Kind::mouse_button;
  desktop.input.fail_count = 1;
  EXPECT_FALSE(controller().mouse_button(MouseButton::left, Direction::click));
  click();
  EXPECT_THAT(log(), ElementsAre("left down 1", "left up 1"));
}

TEST_F(InputControllerTest, TextGoesInChunksOfTwentyScalars) {
  const std::string text(45, 'x');
  ASSERT_TRUE(controller().type_text(text));
  ASSERT_EQ(events().size(), 3u);
  EXPECT_EQ(events()[0].text.size(), 20u);
  EXPECT_EQ(events()[1].text.size(), 20u);
  EXPECT_EQ(events()[2].text.size(), 5u);
  for (const auto& e : events()) EXPECT_EQ(e.kind, Kind::text);
}

TEST_F(InputControllerTest, ChunksCountScalars) {
  // 19 Hangul syllables and one emoji fill the first chunk: 20 scalars (21 UTF-16 units).
  std::string text;
  for (int i = 0; i < 19; ++i) text += "가";
  text += "😀";
  text += "끝";
  ASSERT_TRUE(controller().type_text(text));
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[0].text.size(), 20u);
  EXPECT_EQ(events()[0].text.substr(19), U"😀");
  EXPECT_EQ(events()[1].text, U"끝");
}

TEST_F(InputControllerTest, LeadingBreaksAndTabsGoAheadOnTheirOwn) {
  const struct {
    std::string text;
    std::vector<std::string> log;
  } cases[] = {
      {"\nab", {"text \n", "text ab"}},
      {"\r\nab", {"text \r", "text \n", "text ab"}},
      {"\t\t", {"v Tab", "^ Tab", "v Tab", "^ Tab", "text "}},
      {"\tx\ty\n", {"v Tab", "^ Tab", "text x\ty\n"}},
      {"\n", {"text \n", "text "}},
      // The line feed opens the second chunk.
      {std::string(20, 'a') + "\nb", {"text " + std::string(20, 'a'), "text \n", "text b"}},
  };
  for (const auto& c : cases) {
    events().clear();
    ASSERT_TRUE(controller().type_text(c.text));
    EXPECT_EQ(log(), c.log) << c.text;
  }
}

TEST_F(InputControllerTest, ATextCutShortSaysWhyAndHowManyCharactersWentOut) {
  const std::string failed = "simulating input failed: (no free keycode on X display :5)";
  const std::string a20(20, 'a');
  const struct {
    std::string text;
    Kind failing;             // the post that fails
    std::size_t fail_after;   // the events posted before it
    std::size_t sent_of_it;   // the characters of a failing text post that still went out
    std::string error;
    std::vector<std::string> log;
  } cases[] = {
      // Nothing went out: no count.
      {a20 + "bc", Kind::text, 0, 0, failed, {}},
      {"abcdef", Kind::text, 0, 3, failed + " after 3 of 6 characters", {"text abc"}},
      // The chunks before count, and what went out of the one that stopped.
      {a20 + a20 + "bcd", Kind::text, 1, 7, failed + " after 27 of 43 characters", {"text " + a20, "text aaaaaaa"}},
      // A leading line break went out on its own; a Tab whose key failed did not.
      {"\nabc", Kind::text, 1, 1, failed + " after 2 of 4 characters", {"text \n", "text a"}},
      {a20 + "\tb", Kind::key, 1, 0, failed + " after 20 of 22 characters", {"text " + a20}},
  };
  for (const auto& c : cases) {
    testing::FakeClock fresh_clock;
    testing::FakeDesktop fresh{fresh_clock};
    fresh.input.fail_kind = c.failing;
    fresh.input.fail_after = c.fail_after;
    fresh.input.text_sent_on_failure = c.sent_of_it;
    fresh.input.failure_detail = "no free keycode on X display :5";
    auto created = InputController::create(fresh, fresh_clock);
    ASSERT_TRUE(created);
    auto typed = created->type_text(c.text);
    ASSERT_FALSE(typed) << c.text;
    EXPECT_EQ(typed.error(), c.error) << c.text;
    EXPECT_EQ(describe(fresh.input.events), c.log) << c.text;
  }
}

TEST_F(InputControllerTest, TabsAtTheStartOfAChunkCarryTheHeldModifiers) {
  ASSERT_TRUE(controller().press_key(NamedKey::Shift, Direction::press));
  events().clear();
  ASSERT_TRUE(controller().type_text("\tz"));
  EXPECT_THAT(log(), ElementsAre("v Tab", "^ Tab", "text z"));
  EXPECT_THAT(keyboards(), ElementsAre("Shift+Tab", "Shift", ""));
}

TEST_F(InputControllerTest, EmptyTextPostsNothing) {
  ASSERT_TRUE(controller().type_text(""));
  EXPECT_TRUE(events().empty());
}

TEST_F(InputControllerTest, CloseReleasesHeldKeysThenWaitsForThePostedEvents) {
  auto& c = controller();
  ASSERT_TRUE(c.press_key(NamedKey::Command, Direction::press));
  ASSERT_TRUE(c.press_key(U'a', Direction::press));
  ASSERT_TRUE(c.press_key(NamedKey::Command, Direction::press));
  c.close();
  EXPECT_THAT(log(), ElementsAre("v Command", "v a", "v Command", "^ Command", "^ a"));
  EXPECT_EQ(keyboards().back(), "");
  // Five events posted at one instant: five allowances of 20 ms, one after another.
  EXPECT_THAT(clock.pauses, ElementsAre(100ms));
  EXPECT_FALSE(desktop.input.open);
}

TEST_F(InputControllerTest, TimeAlreadyPassedCountsAgainstTheWait) {
  auto& c = controller();
  ASSERT_TRUE(c.move_pointer(0, 0));
  ASSERT_TRUE(c.move_pointer(1, 0));
  ASSERT_TRUE(c.move_pointer(2, 0));  // settled 60 ms from now
  clock.advance(45ms);
  c.close();
  EXPECT_THAT(clock.pauses, ElementsAre(15ms));
}

TEST_F(InputControllerTest, AllowancesRestartAfterAQuietSpell) {
  auto& c = controller();
  ASSERT_TRUE(c.move_pointer(0, 0));
  ASSERT_TRUE(c.move_pointer(1, 0));
  clock.advance(1s);
  ASSERT_TRUE(c.move_pointer(2, 0));
  clock.advance(5ms);
  c.close();
  EXPECT_THAT(clock.pauses, ElementsAre(15ms));
}

TEST_F(InputControllerTest, CloseWithoutEventsOrAfterTheirTimeDoesNotWait) {
  controller().close();
  EXPECT_TRUE(clock.pauses.empty());
  EXPECT_FALSE(desktop.input.open);

  controller_.reset();
  ASSERT_TRUE(controller().move_pointer(0, 0));
  clock.advance(20ms);
  controller().close();
  EXPECT_TRUE(clock.pauses.empty());
}

TEST_F(InputControllerTest, CloseReleasesButtonsHeldByAPressOnly) {
  auto& c = controller();
  ASSERT_TRUE(c.mouse_button(MouseButton::left, Direction::press));
  ASSERT_TRUE(c.mouse_button(MouseButton::right, Direction::press));
  ASSERT_TRUE(c.mouse_button(MouseButton::right, Direction::release));
  ASSERT_TRUE(c.mouse_button(MouseButton::middle, Direction::click));
  ASSERT_TRUE(c.press_key(NamedKey::Shift, Direction::press));
  events().clear();
  c.close();
  EXPECT_THAT(log(), ElementsAre("left up 1", "^ Shift"));
}

TEST_F(InputControllerTest, TheTeardownIsBoundedByHalfASecondOfWhichTheBackEndsClosingKeepsASlice) {
  auto& c = controller();
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(c.move_pointer(i, 0));
  c.close();
  EXPECT_THAT(clock.teardown_bounds, ElementsAre(500ms));
  // The wait for the events ends in time for the back end to give back what it borrowed.
  EXPECT_THAT(clock.pauses, ElementsAre(400ms));
  EXPECT_FALSE(desktop.input.open);
}

TEST_F(InputControllerTest, OnceStoppingNothingIsPostedButTheTeardownsReleases) {
  auto& c = controller();
  ASSERT_TRUE(c.mouse_button(MouseButton::left, Direction::press));
  ASSERT_TRUE(c.press_key(NamedKey::Command, Direction::press));
  events().clear();
  clock.stop = true;
  const std::string stopping = "simulating input failed: (the server is stopping)";
  EXPECT_EQ(c.move_pointer(1, 1).error(), stopping);
  EXPECT_EQ(c.mouse_button(MouseButton::left, Direction::release).error(), stopping);
  EXPECT_EQ(c.scroll_wheel(0, 3).error(), stopping);
  EXPECT_EQ(c.press_key(U'a', Direction::click).error(), stopping);
  EXPECT_EQ(c.type_text("abc").error(), stopping);
  EXPECT_TRUE(events().empty());
  c.close();
  EXPECT_THAT(log(), ElementsAre("left up 1", "^ Command"));
  EXPECT_FALSE(desktop.input.open);
}

TEST_F(InputControllerTest, AStopDuringTextEndsItAfterTheCurrentEvent) {
  // The stop arrives while the second chunk is posted; the third is never sent.
  desktop.input.fails = [this](const testing::PostedEvent&) {
    if (events().size() == 1) clock.stop = true;
    return false;
  };
  auto typed = controller().type_text(std::string(60, 'x'));
  ASSERT_FALSE(typed);
  EXPECT_EQ(typed.error(), "simulating input failed: (the server is stopping) after 40 of 60 characters");
  EXPECT_EQ(events().size(), 2u);
}

}  // namespace
}  // namespace zelvan

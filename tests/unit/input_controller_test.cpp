#include "native/input_controller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "native/modifier_flags.h"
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
  std::vector<std::int64_t> click_states() {
    std::vector<std::int64_t> states;
    for (const auto& e : events()) states.push_back(e.click_state);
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
  EXPECT_THAT(click_states(), ElementsAre(1, 1, 2, 2, 3, 3));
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
  EXPECT_THAT(click_states(), ElementsAre(1, 1, 1, 1, 1, 1));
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
      {kMiddleButtonBit, "move 3,-4"},
  };
  for (const auto& c : cases) {
    desktop.input.buttons = c.buttons;
    events().clear();
    ASSERT_TRUE(controller().move_pointer(3, -4));
    EXPECT_THAT(log(), ElementsAre(c.expected)) << c.buttons;
  }
}

TEST_F(InputControllerTest, ScrollPostsVerticalThenHorizontalWithNegatedAmounts) {
  ASSERT_TRUE(controller().scroll_wheel(0, 3));
  ASSERT_TRUE(controller().scroll_wheel(2, 0));
  ASSERT_TRUE(controller().scroll_wheel(-4, -5));
  ASSERT_TRUE(controller().scroll_wheel(0, 0));
  EXPECT_THAT(log(), ElementsAre("scroll -3", "scroll 0,-2", "scroll 5", "scroll 0,4"));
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

TEST_F(InputControllerTest, HeldCommandFlagsLaterEventsUntilReleased) {
  desktop.input.layout[U'c'] = 8;
  auto& c = controller();
  ASSERT_TRUE(c.press_key(NamedKey::Command, Direction::press));
  ASSERT_TRUE(c.press_key(U'c', Direction::click));
  ASSERT_TRUE(c.move_pointer(1, 1));
  ASSERT_TRUE(c.press_key(NamedKey::Command, Direction::release));
  ASSERT_TRUE(c.move_pointer(2, 2));
  EXPECT_THAT(log(), ElementsAre("v Command", "v c", "^ c", "move 1,1", "^ Command", "move 2,2"));
  const std::uint64_t command = 0x00100008;
  std::vector<std::uint64_t> flags;
  for (const auto& e : events()) flags.push_back(e.flags);
  EXPECT_THAT(flags, ElementsAre(command, command, command, command, 0, 0));
  EXPECT_EQ(events()[0].key_code, 55);
  EXPECT_EQ(events()[1].key_code, 8);
  EXPECT_EQ(c.modifier_flags(), 0u);
  EXPECT_TRUE(c.held_keys().empty());
}

TEST_F(InputControllerTest, ModifiersSetTheirMaskAndLeftHandDeviceBit) {
  const struct {
    NamedKey key;
    std::uint64_t flags;
    std::uint16_t code;
  } cases[] = {
      {NamedKey::Control, 0x00040001, 59},
      {NamedKey::Shift, 0x00020002, 56},
      {NamedKey::Option, 0x00080020, 58},
      {NamedKey::Command, 0x00100008, 55},
  };
  std::uint64_t all = 0;
  for (const auto& m : cases) {
    events().clear();
    ASSERT_TRUE(controller().press_key(m.key, Direction::press));
    all |= m.flags;
    EXPECT_EQ(events().at(0).flags, all);
    EXPECT_EQ(events().at(0).key_code, m.code);
  }
  EXPECT_EQ(controller().modifier_flags(), all);
  ASSERT_TRUE(controller().press_key(NamedKey::Shift, Direction::release));
  EXPECT_EQ(controller().modifier_flags(), all & ~std::uint64_t{0x00020002});
}

TEST_F(InputControllerTest, CapsLockTogglesOnEachPress) {
  auto& c = controller();
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::click));
  EXPECT_EQ(c.modifier_flags(), kFlagAlphaShift);
  EXPECT_EQ(events().at(0).flags, kFlagAlphaShift);  // its own down already shows it
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::press));
  EXPECT_EQ(c.modifier_flags(), 0u);
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::release));
  EXPECT_EQ(c.modifier_flags(), 0u);
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::press));
  ASSERT_TRUE(c.press_key(NamedKey::CapsLock, Direction::release));
  EXPECT_EQ(c.modifier_flags(), kFlagAlphaShift);
  EXPECT_EQ(events().back().key_code, 57);
}

TEST_F(InputControllerTest, NavigationAndFunctionKeysAddHardwareFlagsWhileDown) {
  const std::uint64_t fn = kFlagSecondaryFn;
  const std::uint64_t arrow = kFlagSecondaryFn | kFlagNumericPad;
  const struct {
    NamedKey key;
    std::uint64_t flags;
    std::uint16_t code;
  } cases[] = {
      {NamedKey::UpArrow, arrow, 126}, {NamedKey::DownArrow, arrow, 125},
      {NamedKey::LeftArrow, arrow, 123}, {NamedKey::RightArrow, arrow, 124},
      {NamedKey::Home, fn, 115}, {NamedKey::End, fn, 119},
      {NamedKey::PageUp, fn, 116}, {NamedKey::PageDown, fn, 121},
      {NamedKey::ForwardDelete, fn, 117}, {NamedKey::F1, fn, 122},
      {NamedKey::F10, fn, 109}, {NamedKey::F11, fn, 103},
      {NamedKey::F19, fn, 80}, {NamedKey::F20, 0, 90},
      {NamedKey::Return, 0, 36}, {NamedKey::Tab, 0, 48},
      {NamedKey::Escape, 0, 53}, {NamedKey::Space, 0, 49},
      {NamedKey::Backspace, 0, 51},
  };
  for (const auto& k : cases) {
    events().clear();
    ASSERT_TRUE(controller().press_key(k.key, Direction::click));
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0].flags, k.flags) << testing::key_name(k.key);
    EXPECT_EQ(events()[1].flags, 0u) << testing::key_name(k.key);
    EXPECT_EQ(events()[0].key_code, k.code) << testing::key_name(k.key);
    EXPECT_EQ(events()[1].key_code, k.code) << testing::key_name(k.key);
  }
  ASSERT_TRUE(controller().press_key(NamedKey::UpArrow, Direction::press));
  ASSERT_TRUE(controller().move_pointer(0, 0));
  EXPECT_EQ(events().back().flags, arrow);
}

TEST_F(InputControllerTest, MediaKeysPostSystemDefinedEventsAndNoFlags) {
  auto& c = controller();
  ASSERT_TRUE(c.press_key(NamedKey::Shift, Direction::press));
  events().clear();
  ASSERT_TRUE(c.press_key(NamedKey::VolumeUp, Direction::click));
  ASSERT_TRUE(c.press_key(NamedKey::VolumeDown, Direction::click));
  ASSERT_TRUE(c.press_key(NamedKey::Mute, Direction::press));
  EXPECT_THAT(log(), ElementsAre("media v VolumeUp", "media ^ VolumeUp", "media v VolumeDown",
                                 "media ^ VolumeDown", "media v Mute"));
  std::vector<std::int64_t> data1;
  for (const auto& e : events()) data1.push_back(e.data1);
  EXPECT_THAT(data1, ElementsAre(0x0A00, 0x0B00, 0x10A00, 0x10B00, 0x70A00));
  EXPECT_THAT(c.held_keys(), ElementsAre(InputKey{NamedKey::Shift}, InputKey{NamedKey::Mute}));
  EXPECT_EQ(c.modifier_flags(), 0x00020002u);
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

TEST_F(InputControllerTest, CharacterWithoutAKeyInTheLayoutUsesCodeZero) {
  ASSERT_TRUE(controller().press_key(U'\u00e9', Direction::click));
  EXPECT_EQ(events().at(0).key_code, 0);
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
      EXPECT_EQ(c->modifier_flags(), 0u) << f.detail;
    }
  }
  desktop.input.fail_kind = Kind::pointer_move;
  EXPECT_EQ(controller().move_pointer(0, 0).error(),
            "simulating input failed: (failed creating event to move the mouse)");
  desktop.input.fail_kind = Kind::mouse_button;
  EXPECT_EQ(controller().mouse_button(MouseButton::left, Direction::click).error(),
            "simulating input failed: (failed creating event to enter mouse button)");
  desktop.input.fail_kind = Kind::unicode_string;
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
  for (const auto& e : events()) {
    EXPECT_EQ(e.kind, Kind::unicode_string);
    EXPECT_EQ(e.flags, 0u);
  }
}

TEST_F(InputControllerTest, ChunksCountScalarsAndCarrySurrogatePairs) {
  // 19 Hangul syllables and one emoji fill the first chunk: 20 scalars, 21 UTF-16 units.
  std::string text;
  for (int i = 0; i < 19; ++i) text += "가";
  text += "😀";
  text += "끝";
  ASSERT_TRUE(controller().type_text(text));
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[0].text.size(), 21u);
  EXPECT_EQ(events()[0].text.substr(19), u"\xD83D\xDE00");
  EXPECT_EQ(events()[1].text, u"끝");
}

TEST_F(InputControllerTest, LeadingBreaksAndTabsGoAheadOnTheirOwn) {
  const struct {
    std::string text;
    std::vector<std::string> log;
  } cases[] = {
      {"\nab", {"text \u200B\n", "text ab"}},
      {"\r\nab", {"text \u200B\r", "text \u200B\n", "text ab"}},
      {"\t\t", {"v Tab", "^ Tab", "v Tab", "^ Tab", "text "}},
      {"\tx\ty\n", {"v Tab", "^ Tab", "text x\ty\n"}},
      {"\n", {"text \u200B\n", "text "}},
      // The line feed opens the second chunk.
      {std::string(20, 'a') + "\nb", {"text " + std::string(20, 'a'), "text \u200B\n", "text b"}},
  };
  for (const auto& c : cases) {
    events().clear();
    ASSERT_TRUE(controller().type_text(c.text));
    EXPECT_EQ(log(), c.log) << c.text;
  }
}

TEST_F(InputControllerTest, TabsAtTheStartOfAChunkCarryTheHeldModifiers) {
  ASSERT_TRUE(controller().press_key(NamedKey::Shift, Direction::press));
  events().clear();
  ASSERT_TRUE(controller().type_text("\tz"));
  ASSERT_EQ(events().size(), 3u);
  EXPECT_EQ(events()[0].flags, 0x00020002u);
  EXPECT_EQ(events()[2].flags, 0u);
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
  EXPECT_EQ(events().back().flags, 0u);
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

}  // namespace
}  // namespace zelvan

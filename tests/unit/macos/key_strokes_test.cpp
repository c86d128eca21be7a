// How the macOS back end presses a key: the Shift press around a character that needs it, the
// numeric-pad flag of keypad keys, and the flags each event carries.
#include "native/macos/key_strokes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "native/macos/modifier_flags.h"

namespace zelvan::macos {
namespace {

using ::testing::ElementsAre;

constexpr std::uint16_t kShift = 56;
constexpr std::uint64_t kShiftFlags = kFlagShift | kDeviceLeftShift;
constexpr std::uint64_t kCommandFlags = kFlagCommand | kDeviceLeftCommand;

// `key ?` on U.S.: Shift goes down, then the slash key with Shift's flags; the slash key comes
// up first, Shift last, so that the application sees "?" and not "/".
TEST(KeyStrokes, ACharacterThatNeedsShiftGetsAShiftPressAroundIt) {
  const KeyStroke question = character_stroke({44, true}, false);
  EXPECT_EQ(question, (KeyStroke{44, true, false}));
  EXPECT_THAT(stroke_events(question, true, 0),
              ElementsAre(KeyEvent{kShift, true, kShiftFlags}, KeyEvent{44, true, kShiftFlags}));
  EXPECT_THAT(stroke_events(question, false, 0),
              ElementsAre(KeyEvent{44, false, kShiftFlags}, KeyEvent{kShift, false, 0}));
  EXPECT_EQ(added_shift_flags(question), kShiftFlags);
}

// cmd+? is Cmd+Shift+/ (the Help menu's search), never Cmd+/ (toggle comment in an editor):
// every event keeps Command, and Shift goes with the key.
TEST(KeyStrokes, HeldModifiersStayOnEveryEventOfTheStroke) {
  const KeyStroke question = character_stroke({44, true}, false);
  EXPECT_THAT(stroke_events(question, true, kCommandFlags),
              ElementsAre(KeyEvent{kShift, true, kCommandFlags | kShiftFlags},
                          KeyEvent{44, true, kCommandFlags | kShiftFlags}));
  EXPECT_THAT(stroke_events(question, false, kCommandFlags),
              ElementsAre(KeyEvent{44, false, kCommandFlags | kShiftFlags},
                          KeyEvent{kShift, false, kCommandFlags}));
}

// No Shift of its own where the key types the character plainly, or where Shift is down
// already (shift+/ from the client, or a Shift an earlier stroke added).
TEST(KeyStrokes, NoAddedShiftWhereNoneIsNeeded) {
  const struct {
    KeyMatch match;
    bool shift_down;
    KeyStroke stroke;
  } cases[] = {
      {{44, false}, false, {44, false, false}},
      {{44, true}, true, {44, false, false}},
      {{44, false}, true, {44, false, false}},
      {{0, true}, false, {0, true, false}},  // 'A' is Shift and the A key
  };
  for (const auto& c : cases)
    EXPECT_EQ(character_stroke(c.match, c.shift_down), c.stroke) << c.match.code;

  const KeyStroke slash = character_stroke({44, false}, false);
  EXPECT_THAT(stroke_events(slash, true, 0), ElementsAre(KeyEvent{44, true, 0}));
  EXPECT_THAT(stroke_events(slash, false, kShiftFlags),
              ElementsAre(KeyEvent{44, false, kShiftFlags}));
  EXPECT_EQ(added_shift_flags(slash), 0u);
}

// A keypad key, pressed only when no other key has the character, carries the numeric-pad
// flag as a hardware keypad's events do; its Shift, if any, does not.
TEST(KeyStrokes, KeypadKeysCarryTheNumericPadFlag) {
  const KeyStroke keypad_enter = character_stroke({76, false}, false);
  EXPECT_EQ(keypad_enter, (KeyStroke{76, false, true}));
  EXPECT_THAT(stroke_events(keypad_enter, true, kCommandFlags),
              ElementsAre(KeyEvent{76, true, kCommandFlags | kFlagNumericPad}));
  const KeyStroke shifted_keypad = character_stroke({83, true}, false);
  EXPECT_THAT(stroke_events(shifted_keypad, true, 0),
              ElementsAre(KeyEvent{kShift, true, kShiftFlags},
                          KeyEvent{83, true, kShiftFlags | kFlagNumericPad}));
}

TEST(KeyStrokes, ANamedKeyIsItsCodeAlone) {
  const KeyStroke ret = named_key_stroke(36);
  EXPECT_EQ(ret, (KeyStroke{36, false, false}));
  EXPECT_THAT(stroke_events(ret, true, kCommandFlags),
              ElementsAre(KeyEvent{36, true, kCommandFlags}));
}

}  // namespace
}  // namespace zelvan::macos

// What the macOS back end puts into its events for the neutral posts: the flags word, the
// key codes, the media-key data, the string events, the scroll wheels and the pointer deltas.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "native/macos/event_payloads.h"
#include "native/macos/key_codes.h"
#include "native/macos/modifier_flags.h"

namespace zelvan::macos {
namespace {

using ::testing::ElementsAre;

std::uint64_t flags_of(std::vector<InputKey> held, bool caps_lock = false) {
  return modifier_flags_word({held, caps_lock});
}

TEST(ModifierFlags, ModifiersSetTheirMaskAndLeftHandDeviceBit) {
  EXPECT_EQ(flags_of({NamedKey::Control}), 0x00040001u);
  EXPECT_EQ(flags_of({NamedKey::Shift}), 0x00020002u);
  EXPECT_EQ(flags_of({NamedKey::Option}), 0x00080020u);
  EXPECT_EQ(flags_of({NamedKey::Command}), 0x00100008u);
  EXPECT_EQ(flags_of({NamedKey::Command, U'c'}), 0x00100008u);  // a character adds nothing
  EXPECT_EQ(flags_of({NamedKey::Control, NamedKey::Shift, NamedKey::Option, NamedKey::Command}),
            0x001E002Bu);
  EXPECT_EQ(flags_of({NamedKey::Shift, NamedKey::Mute}), 0x00020002u);  // nor does a media key
  EXPECT_EQ(flags_of({}), 0u);
}

TEST(ModifierFlags, CapsLockIsAStateNotAHeldKey) {
  EXPECT_EQ(flags_of({}, true), kFlagAlphaShift);
  EXPECT_EQ(flags_of({NamedKey::CapsLock}), 0u);
  EXPECT_EQ(flags_of({NamedKey::Shift}, true), kFlagAlphaShift | 0x00020002u);
}

TEST(ModifierFlags, NavigationAndFunctionKeysAddHardwareFlagsWhileDown) {
  const std::uint64_t fn = kFlagSecondaryFn;
  const std::uint64_t arrow = kFlagSecondaryFn | kFlagNumericPad;
  const struct {
    NamedKey key;
    std::uint64_t flags;
  } cases[] = {
      {NamedKey::UpArrow, arrow}, {NamedKey::DownArrow, arrow}, {NamedKey::LeftArrow, arrow},
      {NamedKey::RightArrow, arrow}, {NamedKey::Home, fn}, {NamedKey::End, fn},
      {NamedKey::PageUp, fn}, {NamedKey::PageDown, fn}, {NamedKey::ForwardDelete, fn},
      {NamedKey::F1, fn}, {NamedKey::F10, fn}, {NamedKey::F11, fn}, {NamedKey::F19, fn},
      {NamedKey::F20, 0}, {NamedKey::Return, 0}, {NamedKey::Tab, 0}, {NamedKey::Escape, 0},
      {NamedKey::Space, 0}, {NamedKey::Backspace, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flags_of({c.key}), c.flags) << static_cast<int>(c.key);
  }
}

TEST(KeyCodes, EveryNamedKeyHasItsVirtualKeyCode) {
  const struct {
    NamedKey key;
    std::uint16_t code;
  } cases[] = {
      {NamedKey::Control, 59}, {NamedKey::Option, 58}, {NamedKey::Shift, 56},
      {NamedKey::Command, 55}, {NamedKey::CapsLock, 57}, {NamedKey::Return, 36},
      {NamedKey::Tab, 48}, {NamedKey::Escape, 53}, {NamedKey::Space, 49},
      {NamedKey::Backspace, 51}, {NamedKey::ForwardDelete, 117}, {NamedKey::UpArrow, 126},
      {NamedKey::DownArrow, 125}, {NamedKey::LeftArrow, 123}, {NamedKey::RightArrow, 124},
      {NamedKey::Home, 115}, {NamedKey::End, 119}, {NamedKey::PageUp, 116},
      {NamedKey::PageDown, 121}, {NamedKey::F1, 122}, {NamedKey::F2, 120}, {NamedKey::F3, 99},
      {NamedKey::F4, 118}, {NamedKey::F5, 96}, {NamedKey::F6, 97}, {NamedKey::F7, 98},
      {NamedKey::F8, 100}, {NamedKey::F9, 101}, {NamedKey::F10, 109}, {NamedKey::F11, 103},
      {NamedKey::F12, 111}, {NamedKey::F13, 105}, {NamedKey::F14, 107}, {NamedKey::F15, 113},
      {NamedKey::F16, 106}, {NamedKey::F17, 64}, {NamedKey::F18, 79}, {NamedKey::F19, 80},
      {NamedKey::F20, 90},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(virtual_key_code(c.key), c.code) << static_cast<int>(c.key);
  }
  for (NamedKey media : {NamedKey::VolumeUp, NamedKey::VolumeDown, NamedKey::Mute}) {
    EXPECT_FALSE(virtual_key_code(media));
  }
}

// Every named key reaches a Mac as a key code or a media key, or is refused before anything
// is posted with the reply that a Mac keyboard lacks it.
TEST(KeyCodes, EveryNamedKeyIsOnAMacOrRefusedWithItsReason) {
  for (int i = 0; i <= static_cast<int>(NamedKey::Mute); ++i) {
    const auto key = static_cast<NamedKey>(i);
    EXPECT_EQ(key_exists(key).has_value(), virtual_key_code(key) || media_key_type(key)) << i;
  }
  EXPECT_EQ(key_exists(NamedKey::Insert).error(), "Insert key does not exist on macOS");
  EXPECT_EQ(key_exists(NamedKey::PrintScreen).error(),
            "PrintScreen does not exist on macOS; use cmd+shift+3 / cmd+shift+4");
}

TEST(KeyCodes, MediaKeysCarryTheirTypeAndStateInData1) {
  std::vector<std::int64_t> data1;
  for (NamedKey key : {NamedKey::VolumeUp, NamedKey::VolumeDown, NamedKey::Mute}) {
    ASSERT_TRUE(media_key_type(key));
    data1.push_back(media_key_data1(*media_key_type(key), true));
    data1.push_back(media_key_data1(*media_key_type(key), false));
  }
  EXPECT_THAT(data1, ElementsAre(0x0A00, 0x0B00, 0x10A00, 0x10B00, 0x70A00, 0x70B00));
  EXPECT_FALSE(media_key_type(NamedKey::Return));
}

TEST(StringEvents, ALeadingLineBreakFollowsAZeroWidthSpace) {
  EXPECT_THAT(string_event_units(U"\n"), ElementsAre(u"\u200B\n"));
  EXPECT_THAT(string_event_units(U"\r"), ElementsAre(u"\u200B\r"));
  EXPECT_THAT(string_event_units(U"a\nb\r"), ElementsAre(u"a\nb\r"));
  EXPECT_THAT(string_event_units(U"\tx"), ElementsAre(u"\tx"));
  EXPECT_THAT(string_event_units(U""), ElementsAre(u""));
}

TEST(StringEvents, UnitsOfTwentyAtMostNeverSplittingASurrogatePair) {
  // 19 Hangul syllables and one emoji: 20 scalars, 21 UTF-16 units; the pair moves on whole.
  std::u32string text(19, U'가');
  text += U'😀';
  EXPECT_THAT(string_event_units(text),
              ElementsAre(std::u16string(19, u'가'), u"\xD83D\xDE00"));
  EXPECT_THAT(string_event_units(std::u32string(45, U'x')),
              ElementsAre(std::u16string(20, u'x'), std::u16string(20, u'x'), std::u16string(5, u'x')));
}

TEST(StringEvents, CharactersCarriedByTheEventsBeforeOneThatFailed) {
  // Events of 19 syllables, then the emoji and "ab": a pair counts as one character.
  std::u32string text(19, U'가');
  text += U"😀ab";
  EXPECT_EQ(scalars_in_events(text, 0), 0u);
  EXPECT_EQ(scalars_in_events(text, 1), 19u);
  EXPECT_EQ(scalars_in_events(text, 2), 22u);
  // The zero-width space before a leading break is none of the text's characters.
  EXPECT_EQ(scalars_in_events(U"\n" + std::u32string(20, U'x'), 1), 19u);
  EXPECT_EQ(scalars_in_events(U"\r", 1), 1u);
}

TEST(ScrollWheels, OneWheelForVerticalTwoForHorizontalCountedTheOtherWay) {
  EXPECT_EQ(line_scroll_wheels(ScrollAxis::vertical, 3), (ScrollWheels{1, -3, 0}));
  EXPECT_EQ(line_scroll_wheels(ScrollAxis::vertical, -5), (ScrollWheels{1, 5, 0}));
  EXPECT_EQ(line_scroll_wheels(ScrollAxis::horizontal, 2), (ScrollWheels{2, 0, -2}));
  EXPECT_EQ(line_scroll_wheels(ScrollAxis::horizontal, -4), (ScrollWheels{2, 0, 4}));
  const auto lowest = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(line_scroll_wheels(ScrollAxis::vertical, lowest).wheel1,
            std::numeric_limits<std::int32_t>::max());
}

TEST(PointerDeltas, FromThePreviousPositionExactlyAtTheExtremes) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    PointerLocation from, to;
    PointerDelta delta;
  } cases[] = {
      {{10, 20}, {13, 16}, {3, -4}},
      {{5, 5}, {5, 5}, {0, 0}},
      {{-100, 50}, {-300, 0}, {-200, -50}},
      {{kMin, kMax}, {kMax, kMin}, {std::int64_t{kMax} - kMin, std::int64_t{kMin} - kMax}},
  };
  for (const auto& c : cases) EXPECT_EQ(pointer_delta(c.from, c.to), c.delta) << c.delta.dx << "," << c.delta.dy;
}

}  // namespace
}  // namespace zelvan::macos

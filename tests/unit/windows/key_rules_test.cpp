// The virtual keys of named keys and characters, and text as strokes.
#include <gtest/gtest.h>

#include "native/windows/text_strokes.h"
#include "native/windows/virtual_keys.h"

namespace zelvan::windows {
namespace {

TEST(WindowsVirtualKeys, NamedKeysWithTheExtendedFlagAHardwareKeyboardSends) {
  struct Case {
    NamedKey key;
    VirtualKey expected;
  };
  const Case cases[] = {
      {NamedKey::Command, {0x5B, true}},  // the Windows key
      {NamedKey::Option, {0xA4, false}},  // Alt
      {NamedKey::Control, {0xA2, false}},
      {NamedKey::Shift, {0xA0, false}},
      {NamedKey::Return, {0x0D, false}},
      {NamedKey::Tab, {0x09, false}},
      {NamedKey::Backspace, {0x08, false}},
      {NamedKey::ForwardDelete, {0x2E, true}},
      {NamedKey::UpArrow, {0x26, true}},
      {NamedKey::LeftArrow, {0x25, true}},
      {NamedKey::Home, {0x24, true}},
      {NamedKey::End, {0x23, true}},
      {NamedKey::PageUp, {0x21, true}},
      {NamedKey::PageDown, {0x22, true}},
      {NamedKey::Insert, {0x2D, true}},
      {NamedKey::F1, {0x70, false}},
      {NamedKey::F12, {0x7B, false}},
      {NamedKey::F20, {0x83, false}},
      {NamedKey::VolumeUp, {0xAF, true}},
      {NamedKey::VolumeDown, {0xAE, true}},
      {NamedKey::Mute, {0xAD, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(virtual_key(c.key), c.expected);
  }
}

// Each named key has a key of its own, so that a virtual key leads back to one name.
TEST(WindowsVirtualKeys, EveryNamedKeyComesBackFromItsCode) {
  for (int i = 0; i <= static_cast<int>(NamedKey::Mute); ++i) {
    const auto key = static_cast<NamedKey>(i);
    EXPECT_EQ(named_key_of_code(virtual_key(key).code), key) << i;
  }
  EXPECT_EQ(named_key_of_code(0x41), std::nullopt);  // the A key
}

TEST(WindowsVirtualKeys, CharacterKeysTakeTheModifiersOfTheirShiftState) {
  EXPECT_EQ(character_key(0x0041), (CharacterKey{{0x41, false}, {}}));
  EXPECT_EQ(character_key(0x0141), (CharacterKey{{0x41, false}, {NamedKey::Shift}}));
  // AltGr is Ctrl with Alt: "@" on a German layout is AltGr+Q.
  EXPECT_EQ(character_key(0x0651), (CharacterKey{{0x51, false}, {NamedKey::Control, NamedKey::Option}}));
  EXPECT_EQ(character_key(0x0751), (CharacterKey{{0x51, false}, {NamedKey::Shift, NamedKey::Control, NamedKey::Option}}));
  EXPECT_EQ(character_key(-1), std::nullopt);
  // The Hankaku bit and the reserved ones name no key that can be pressed.
  EXPECT_EQ(character_key(0x0841), std::nullopt);
  EXPECT_EQ(character_key(0x1041), std::nullopt);
}

std::vector<TextStroke> units(std::u16string_view text, std::vector<std::size_t> completes) {
  std::vector<TextStroke> strokes;
  for (std::size_t i = 0; i < text.size(); ++i) strokes.push_back({UnitStroke{text[i]}, completes[i]});
  return strokes;
}

TEST(WindowsTextStrokes, CharactersAsTheirUtf16UnitsWithSurrogatePairsAsTwo) {
  EXPECT_EQ(text_strokes(U"안녕 é😀", false), units(u"안녕 é\xD83D\xDE00", {1, 1, 1, 1, 0, 1}));
  EXPECT_TRUE(text_strokes(U"", false).empty());
}

TEST(WindowsTextStrokes, TabsAndLineBreaksAsKeys) {
  const std::vector<TextStroke> expected = {
      {UnitStroke{u'a'}, 1}, {NamedKey::Return, 2}, {NamedKey::Tab, 1},
      {NamedKey::Return, 1}, {NamedKey::Return, 1}, {UnitStroke{u'b'}, 1},
  };
  // CR LF is one Return; LF alone and CR alone are one each.
  EXPECT_EQ(text_strokes(U"a\r\n\t\n\rb", false), expected);
  const std::vector<TextStroke> twice = {{NamedKey::Return, 1}, {NamedKey::Return, 1}};
  EXPECT_EQ(text_strokes(U"\n\r", false), twice);
}

// The controller may cut CR LF between two texts: the line feed after it makes no second Return.
TEST(WindowsTextStrokes, ALineFeedAfterACarriageReturnOfTheTextBeforeIsPartOfItsReturn) {
  EXPECT_EQ(text_strokes(U"\nz", true), (std::vector<TextStroke>{{UnitStroke{u'z'}, 2}}));
  EXPECT_TRUE(text_strokes(U"\n", true).empty());
  EXPECT_EQ(text_strokes(U"z\n", true), (std::vector<TextStroke>{{UnitStroke{u'z'}, 1}, {NamedKey::Return, 1}}));
}

}  // namespace
}  // namespace zelvan::windows

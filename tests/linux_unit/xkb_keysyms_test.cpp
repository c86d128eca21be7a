#include "native/linux/shared/xkb_keysyms.h"

#include <gtest/gtest.h>

#include "native/linux/shared/named_keysyms.h"

namespace zelvan {
namespace {

// A character, its Unicode keysym (what X11 types and borrows keycodes for) and xkbcommon's
// keysym (what Wayland's keymaps carry and layouts of older scripts have on their keys).
struct CharacterKeysyms {
  char32_t c;
  Keysym unicode;
  Keysym xkb;
};

constexpr CharacterKeysyms kCharacters[] = {
    {U'a', 0x61, 0x61},
    {U'~', 0x7e, 0x7e},
    {U'é', 0xe9, 0xe9},
    {U'\u00a0', 0xa0, 0xa0},
    {U'\u0080', 0x01000080, 0x01000080},  // C1 control: no Latin-1 keysym
    {U'\n', 0xff0d, 0xff0d},              // Return
    {U'\r', 0xff0d, 0xff0d},
    {U'\t', 0xff09, 0xff09},              // Tab
    {U'\b', 0x01000008, 0xff08},          // BackSpace for xkbcommon
    {U'\x1b', 0x0100001b, 0xff1b},        // Escape
    {U'\x7f', 0x0100007f, 0xffff},        // Delete
    {U'п', 0x0100043f, 0x6d0},            // Cyrillic_pe
    {U'Ё', 0x01000401, 0x6b3},            // Cyrillic_IO
    {U'α', 0x010003b1, 0x7e1},            // Greek_alpha
    {U'ς', 0x010003c2, 0x7f3},            // Greek_finalsmallsigma
    {U'…', 0x01002026, 0xaae},            // ellipsis
    {U'€', 0x010020ac, 0x20ac},           // EuroSign
    {U'안', 0x0100c548, 0x0100c548},      // no legacy keysym
    {U'😀', 0x0101f600, 0x0101f600},
    {U'\ufffe', 0x0100fffe, 0},           // a noncharacter: no keysym for xkbcommon
};

TEST(CharacterKeysyms, UnicodeAndXkbcommonsForm) {
  for (const CharacterKeysyms& k : kCharacters) {
    EXPECT_EQ(unicode_keysym(k.c), k.unicode) << std::hex << static_cast<std::uint32_t>(k.c);
    EXPECT_EQ(keysym_for_character(k.c), k.xkb) << std::hex << static_cast<std::uint32_t>(k.c);
  }
}

// Only characters beyond Latin-1 have a second keysym; a control character's Unicode keysym
// stays itself rather than becoming a function key.
TEST(LegacyKeysym, OfTheUnicodeKeysymOfACharacterBeyondLatin1) {
  for (const CharacterKeysyms& k : kCharacters) {
    const bool beyond_latin1 = k.c > 0xff;
    const Keysym expected = beyond_latin1 && k.xkb != kNoSymbol ? k.xkb : k.unicode;
    EXPECT_EQ(legacy_keysym(k.unicode), expected) << std::hex << static_cast<std::uint32_t>(k.c);
  }
  for (Keysym other : {Keysym{0x6d0}, Keysym{0xff08}, Keysym{0x1008ff13}, Keysym{0x01110000}, kNoSymbol}) {
    EXPECT_EQ(legacy_keysym(other), other) << std::hex << other;
  }
}

TEST(NamedKeyOfKeysym, TheKeyWhoseKeysymItIs) {
  const struct {
    Keysym keysym;
    std::optional<NamedKey> key;
  } cases[] = {
      {0xff08, NamedKey::Backspace}, {0xffff, NamedKey::ForwardDelete}, {0xff0d, NamedKey::Return},
      {0x20, NamedKey::Space},       {0xffe1, NamedKey::Shift},         {0x1008ff12, NamedKey::Mute},
      {0xffc9, NamedKey::F12},       {'a', std::nullopt},               {0x01000008, std::nullopt},
      {kNoSymbol, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(named_key_of_keysym(c.keysym), c.key) << std::hex << c.keysym;
}

TEST(KeysymForNamedKey, CoversModifiersFunctionAndMediaKeys) {
  EXPECT_EQ(keysym_for_named_key(NamedKey::Command), 0xffebu);  // Super_L
  EXPECT_EQ(keysym_for_named_key(NamedKey::Option), 0xffe9u);   // Alt_L
  EXPECT_EQ(keysym_for_named_key(NamedKey::Control), 0xffe3u);
  EXPECT_EQ(keysym_for_named_key(NamedKey::F1), 0xffbeu);
  EXPECT_EQ(keysym_for_named_key(NamedKey::F12), 0xffc9u);
  EXPECT_EQ(keysym_for_named_key(NamedKey::F20), 0xffd1u);
  EXPECT_EQ(keysym_for_named_key(NamedKey::ForwardDelete), 0xffffu);
  EXPECT_EQ(keysym_for_named_key(NamedKey::PageDown), 0xff56u);
  EXPECT_EQ(keysym_for_named_key(NamedKey::Insert), 0xff63u);
  EXPECT_EQ(keysym_for_named_key(NamedKey::PrintScreen), 0xff61u);  // Print
  EXPECT_EQ(keysym_for_named_key(NamedKey::VolumeUp), 0x1008ff13u);
  EXPECT_EQ(keysym_for_named_key(NamedKey::Mute), 0x1008ff12u);
}

}  // namespace
}  // namespace zelvan

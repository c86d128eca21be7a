#include "native/gnome/keymap_keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace zelvan::gnome {
namespace {

// The first key whose plain level is ISO_Level3_Shift: XKB's <LVL3>, which evdev keymaps give
// every layout (before the right Alt key of layouts with AltGr).
constexpr std::uint32_t kLevel3 = 84;

KeymapKeys keymap(const char* layout, const char* variant = "") {
  auto keys = KeymapKeys::from_names(layout, variant);
  EXPECT_TRUE(keys.has_value()) << (keys ? "" : keys.error());
  return std::move(*keys);
}

TEST(KeymapKeys, CharactersFindTheirKeyAndLevel) {
  struct Case {
    const char* layout;
    char32_t c;
    std::optional<KeyPress> expected;
  };
  const Case cases[] = {
      {"us", U'a', KeyPress{KEY_A, {}}},
      {"us", U'A', KeyPress{KEY_A, {KEY_LEFTSHIFT}}},
      {"us", U'+', KeyPress{KEY_EQUAL, {KEY_LEFTSHIFT}}},
      {"us", U'\n', KeyPress{KEY_ENTER, {}}},
      {"us", U'\t', KeyPress{KEY_TAB, {}}},
      {"us", U'é', std::nullopt},
      {"us", U'한', std::nullopt},
      {"de", U'z', KeyPress{KEY_Y, {}}},
      {"de", U'@', KeyPress{KEY_Q, {kLevel3}}},
      {"de", U'ä', KeyPress{KEY_APOSTROPHE, {}}},
      {"fr", U'é', KeyPress{KEY_2, {}}},
      // Cyrillic is found by its legacy keysym, which the layout carries.
      {"ru", U'п', KeyPress{KEY_G, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keymap(c.layout).key_for_character(c.c), c.expected)
        << c.layout << " U+" << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(KeymapKeys, WithSeveralLayoutsOnlyKeysAllOfThemShareCount) {
  // Which layout is active cannot be read without the focus: 'z' sits on different keys in
  // us and de, '@' on different levels; 'a', digits and named keys agree.
  const KeymapKeys keys = keymap("us,de");
  EXPECT_EQ(keys.key_for_character(U'a'), (KeyPress{KEY_A, {}}));
  EXPECT_EQ(keys.key_for_character(U'1'), (KeyPress{KEY_1, {}}));
  EXPECT_EQ(keys.key_for_character(U'z'), std::nullopt);
  EXPECT_EQ(keys.key_for_character(U'@'), std::nullopt);
  EXPECT_EQ(keys.key_for(0xff0d), (KeyPress{KEY_ENTER, {}}));        // Return
  EXPECT_EQ(keys.key_for(0xffe3), (KeyPress{KEY_LEFTCTRL, {}}));     // Control_L
  EXPECT_EQ(keys.key_for(0x1008ff13), (KeyPress{KEY_VOLUMEUP, {}})); // XF86AudioRaiseVolume
}

TEST(KeymapKeys, AKeymapThatDoesNotCompileIsRefused) {
  EXPECT_FALSE(KeymapKeys::from_text("xkb_keymap { nonsense").has_value());
}

}  // namespace
}  // namespace zelvan::gnome

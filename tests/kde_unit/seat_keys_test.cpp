#include "native/kde/seat_keys.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "native/linux/shared/xkb_keysyms.h"

namespace zelvan::kde {
namespace {

// The keymap text a compositor sends for an XKB layout of the system's data.
std::string keymap_text(const char* layout, const char* variant = "") {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                     xkb_context_unref);
  const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
      xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS), xkb_keymap_unref);
  char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  std::string out(text);
  free(text);
  return out;
}

struct Case {
  const char* layout;
  char32_t character;
  std::optional<KeyStroke> stroke;
};

TEST(SeatKeys, EachCharacterGoesAsItsKeyWithTheFewestModifierKeys) {
  const Case cases[] = {
      {"us", U'a', KeyStroke{KEY_A, {}}},
      {"us", U'A', KeyStroke{KEY_A, {KEY_LEFTSHIFT}}},
      {"us", U'@', KeyStroke{KEY_2, {KEY_LEFTSHIFT}}},
      {"us", U'\n', KeyStroke{KEY_ENTER, {}}},
      {"us", U' ', KeyStroke{KEY_SPACE, {}}},
      // The numeric keypad's keys have keysyms of their own: '1' is the main row's.
      {"us", U'1', KeyStroke{KEY_1, {}}},
      {"us", U'é', std::nullopt},
      {"us", U'한', std::nullopt},
      // A third level is reached with AltGr, which de puts on the right Alt key.
      {"de", U'@', KeyStroke{KEY_Q, {KEY_RIGHTALT}}},
      {"de", U'z', KeyStroke{KEY_Y, {}}},
      {"fr", U'é', KeyStroke{KEY_2, {}}},
      {"fr", U'1', KeyStroke{KEY_1, {KEY_LEFTSHIFT}}},
  };
  for (const Case& c : cases) {
    auto keys = SeatKeys::parse(keymap_text(c.layout));
    ASSERT_TRUE(keys) << keys.error();
    EXPECT_EQ(keys->stroke_for(keysym_for_character(c.character)), c.stroke)
        << c.layout << " U+" << std::hex << static_cast<unsigned>(c.character);
  }
}

TEST(SeatKeys, ACyrillicLayoutHasTheLegacyKeysymsOfItsLetters) {
  auto keys = SeatKeys::parse(keymap_text("ru"));
  ASSERT_TRUE(keys);
  // п is 0x6d0 in xkbcommon's terms, on the key of US 'g'.
  EXPECT_EQ(keys->stroke_for(keysym_for_character(U'п')), (KeyStroke{KEY_G, {}}));
}

TEST(SeatKeys, TextThatIsNoKeymapIsRefused) {
  EXPECT_FALSE(SeatKeys::parse("xkb_keymap { nonsense"));
  EXPECT_FALSE(SeatKeys::parse(""));
}

}  // namespace
}  // namespace zelvan::kde

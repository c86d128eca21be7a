#include "native/wayland/keymap.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace zelvan::wayland {
namespace {

struct Compiled {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                    xkb_context_unref};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, xkb_keymap_unref};

  explicit Compiled(const std::string& text) {
    keymap.reset(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS));
  }

  // The keysym and text a client gets for `keycode` under the modifier masks given.
  std::pair<xkb_keysym_t, std::string> lookup(std::uint32_t keycode, std::uint32_t depressed = 0,
                                              std::uint32_t locked = 0) const {
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(keymap.get()), xkb_state_unref);
    xkb_state_update_mask(state.get(), depressed, 0, locked, 0, 0, 0);
    char text[16] = "";
    xkb_state_key_get_utf8(state.get(), keycode, text, sizeof text);
    return {xkb_state_key_get_one_sym(state.get(), keycode), text};
  }
};

Keysym key(char32_t c) { return keysym_of(InputKey{c}); }

TEST(Keymap, EveryKeysymTypesAsItselfInAnyScriptAndTheModifiersAreReal) {
  const std::u32string text = U"안녕하세요 café 😀\nA+";
  std::vector<Keysym> keysyms;
  for (char32_t c : text) keysyms.push_back(key(c));
  keysyms.push_back(keysym_of(InputKey{NamedKey::VolumeUp}));
  KeySlots slots;
  ASSERT_TRUE(slots.place(keysyms, {}));
  ASSERT_TRUE(slots.changed());
  const Compiled compiled(slots.keymap_text("test"));
  ASSERT_NE(compiled.keymap, nullptr) << slots.keymap_text("test");
  EXPECT_FALSE(slots.changed());

  for (char32_t c : text) {
    const auto code = slots.keycode_of(key(c));
    ASSERT_TRUE(code.has_value());
    const auto [keysym, utf8] = compiled.lookup(*code);
    EXPECT_EQ(keysym, key(c));
    // A line break arrives as Return, whose text is a carriage return.
    std::string expected;
    if (c == U'\n') {
      expected = "\r";
    } else {
      char buf[8] = "";
      xkb_keysym_to_utf8(key(c), buf, sizeof buf);
      expected = buf;
    }
    EXPECT_EQ(utf8, expected);
  }
  const auto volume = slots.keycode_of(XKB_KEY_XF86AudioRaiseVolume);
  ASSERT_TRUE(volume.has_value());
  EXPECT_EQ(compiled.lookup(*volume).first, XKB_KEY_XF86AudioRaiseVolume);

  // Modifier masks mean what key_rules.h says.
  const struct {
    const char* name;
    std::uint32_t mask;
    Keysym keysym;
  } modifiers[] = {{XKB_MOD_NAME_SHIFT, kShiftMask, XKB_KEY_Shift_L}, {XKB_MOD_NAME_CAPS, kLockMask, XKB_KEY_Caps_Lock},
                   {XKB_MOD_NAME_CTRL, kControlMask, XKB_KEY_Control_L}, {XKB_MOD_NAME_ALT, kMod1Mask, XKB_KEY_Alt_L},
                   {XKB_MOD_NAME_LOGO, kMod4Mask, XKB_KEY_Super_L}};
  for (const auto& m : modifiers) {
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(compiled.keymap.get()), xkb_state_unref);
    xkb_state_update_mask(state.get(), m.mask, 0, 0, 0, 0, 0);
    EXPECT_EQ(xkb_state_mod_name_is_active(state.get(), m.name, XKB_STATE_MODS_EFFECTIVE), 1) << m.name;
    const auto code = slots.keycode_of(m.keysym);
    ASSERT_TRUE(code.has_value()) << m.name;
    EXPECT_EQ(compiled.lookup(*code).first, m.keysym) << m.name;
  }
}

TEST(Keymap, ALowerCaseLetterGivesItsCapitalWithShiftOrCapsLock) {
  KeySlots slots;
  const Keysym wanted[] = {key(U'a'), key(U'é'), key(U'A'), key(U'+')};
  ASSERT_TRUE(slots.place(wanted, {}));
  const Compiled compiled(slots.keymap_text("test"));
  ASSERT_NE(compiled.keymap, nullptr);
  const struct {
    char32_t c;
    std::uint32_t depressed, locked;
    Keysym keysym;
  } cases[] = {
      {U'a', 0, 0, XKB_KEY_a},          {U'a', kShiftMask, 0, XKB_KEY_A},
      {U'a', kControlMask | kShiftMask, 0, XKB_KEY_A},
      {U'a', 0, kLockMask, XKB_KEY_A},  {U'é', kShiftMask, 0, XKB_KEY_Eacute},
      {U'A', 0, 0, XKB_KEY_A},          {U'A', kShiftMask, 0, XKB_KEY_A},
      {U'+', kShiftMask, 0, XKB_KEY_plus}, {U'+', kMod4Mask, 0, XKB_KEY_plus},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compiled.lookup(*slots.keycode_of(key(c.c)), c.depressed, c.locked).first, c.keysym)
        << static_cast<std::uint32_t>(c.c) << " " << c.depressed << " " << c.locked;
  }
}

TEST(Keymap, PlacedKeysKeepTheirKeycodesAndHeldOnesSurviveWhenSlotsRunOut) {
  KeySlots slots;
  const Keysym first[] = {0x1000001, 0x1000002};
  ASSERT_TRUE(slots.place(first, {}));
  const auto one = slots.keycode_of(0x1000001);
  (void)slots.keymap_text("test");
  // Placing what is there already changes nothing.
  ASSERT_TRUE(slots.place(first, {}));
  EXPECT_FALSE(slots.changed());

  // Fill every slot: the new keysyms evict the oldest ones that are not held.
  std::vector<Keysym> many;
  for (Keysym k = 0; k < KeySlots::kCapacity - 1; ++k) many.push_back(0x1001000 + k);
  const Keysym held[] = {0x1000001};
  ASSERT_TRUE(slots.place(many, held));
  EXPECT_EQ(slots.keycode_of(0x1000001), one);
  EXPECT_FALSE(slots.keycode_of(0x1000002).has_value());
  for (Keysym k : many) EXPECT_TRUE(slots.keycode_of(k).has_value());
  // One more than fits beside the held key fails and changes nothing.
  many.push_back(0x1002000);
  EXPECT_FALSE(slots.place(many, held));
  EXPECT_FALSE(slots.keycode_of(0x1002000).has_value());
  EXPECT_EQ(slots.keycode_of(0x1000001), one);
  // A full keymap still compiles, with its keycodes up to 255.
  const Compiled compiled(slots.keymap_text("test"));
  ASSERT_NE(compiled.keymap, nullptr);
  EXPECT_EQ(xkb_keymap_max_keycode(compiled.keymap.get()), 255u);
}

// Compositors compile a virtual keyboard's keymap and hand clients xkbcommon's text of it,
// whose head is all the back end reads of the seat's keymap.
TEST(Keymap, TheNameOfOurKeymapSurvivesTheCompositorsCompile) {
  KeySlots slots;
  const Keysym wanted[] = {key(U'z'), key(U'안')};
  ASSERT_TRUE(slots.place(wanted, {}));
  const std::string name = "zelvan-00ff00ff00ff00ff-12";
  const Compiled compiled(slots.keymap_text(name));
  ASSERT_NE(compiled.keymap, nullptr);
  std::unique_ptr<char, decltype(&std::free)> announced(
      xkb_keymap_get_as_string(compiled.keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), std::free);
  ASSERT_NE(announced, nullptr);
  EXPECT_EQ(keycodes_name(announced.get()), name);
  EXPECT_EQ(keycodes_name(std::string_view(announced.get()).substr(0, 512)), name);
}

TEST(Keymap, KeycodesNamesOfKeymapTexts) {
  const struct {
    std::string_view text;
    std::string name;
  } cases[] = {
      {"xkb_keymap {\nxkb_keycodes \"evdev+aliases(qwerty)\" {\n\tminimum = 8;", "evdev+aliases(qwerty)"},
      {"xkb_keymap {\n  xkb_keycodes\t \"a b\" {", "a b"},
      {"xkb_keymap {\nxkb_keycodes {\n\tminimum = 8;", ""},
      {"xkb_keymap {\nxkb_keycodes \"cut off", ""},
      {"xkb_keymap {\nxkb_types \"x\" {", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keycodes_name(c.text), c.name) << c.text;
}

TEST(KeyRules, KeysAndStatesInKeymapTerms) {
  EXPECT_EQ(keysym_of(InputKey{NamedKey::Command}), XKB_KEY_Super_L);
  EXPECT_EQ(keysym_of(InputKey{NamedKey::Option}), XKB_KEY_Alt_L);
  EXPECT_EQ(keysym_of(InputKey{NamedKey::F20}), XKB_KEY_F20);
  EXPECT_EQ(keysym_of(InputKey{NamedKey::Mute}), XKB_KEY_XF86AudioMute);
  EXPECT_EQ(keysym_of(InputKey{U'\t'}), XKB_KEY_Tab);
  EXPECT_EQ(keysym_of(InputKey{U'\r'}), XKB_KEY_Return);
  EXPECT_EQ(keysym_of(InputKey{U'é'}), XKB_KEY_eacute);
  EXPECT_EQ(keysym_of(InputKey{U'안'}), 0x100c548u);
  const InputKey held[] = {NamedKey::Control, NamedKey::Shift, InputKey{U'a'}, NamedKey::Command, NamedKey::CapsLock};
  EXPECT_EQ(modifiers_of({held, true}), (ModifierState{kControlMask | kShiftMask | kMod4Mask, kLockMask}));
  EXPECT_EQ(modifiers_of({std::span(held).first(0), false}), (ModifierState{0, 0}));
}

}  // namespace
TEST(KeyRules, ACharacterIsANamedKeyOnlyWhenItsKeysymIsThatKeys) {
  const struct {
    char32_t c;
    std::optional<NamedKey> key;
  } cases[] = {
      {U'\b', NamedKey::Backspace}, {U'\x7f', NamedKey::ForwardDelete}, {U'\n', NamedKey::Return},
      {U'\t', NamedKey::Tab},       {U' ', NamedKey::Space},            {U'a', std::nullopt},
      {U'\u00e9', std::nullopt},    {U'\uD55C', std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(named_key_of_character(c.c), c.key) << static_cast<std::uint32_t>(c.c);
  }
}

}  // namespace zelvan::wayland

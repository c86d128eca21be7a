#include "tools/key_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/key_combo.h"

namespace zelvan {
namespace {

using ::testing::ElementsAre;

InputKey named(NamedKey key) { return InputKey{key}; }
InputKey character(char32_t c) { return InputKey{c}; }

TEST(ParseKeyName, Vocabulary) {
  const struct {
    const char* name;
    InputKey key;
  } cases[] = {
      {"ctrl", named(NamedKey::Control)},     {"Control", named(NamedKey::Control)},
      {"CTL", named(NamedKey::Control)},      {"alt", named(NamedKey::Option)},
      {"opt", named(NamedKey::Option)},       {"Option", named(NamedKey::Option)},
      {"menu", named(NamedKey::Option)},      {"SHIFT", named(NamedKey::Shift)},
      {"cmd", named(NamedKey::Command)},      {"command", named(NamedKey::Command)},
      {"meta", named(NamedKey::Command)},     {"super", named(NamedKey::Command)},
      {"win", named(NamedKey::Command)},      {"windows", named(NamedKey::Command)},
      {"os", named(NamedKey::Command)},       {"\u2318", named(NamedKey::Command)},
      {"enter", named(NamedKey::Return)},     {"return", named(NamedKey::Return)},
      {"ret", named(NamedKey::Return)},       {"tab", named(NamedKey::Tab)},
      {"esc", named(NamedKey::Escape)},       {"escape", named(NamedKey::Escape)},
      {"backspace", named(NamedKey::Backspace)}, {"bksp", named(NamedKey::Backspace)},
      {"delete", named(NamedKey::ForwardDelete)}, {"del", named(NamedKey::ForwardDelete)},
      {"space", named(NamedKey::Space)},      {"spacebar", named(NamedKey::Space)},
      {"up", named(NamedKey::UpArrow)},       {"arrowup", named(NamedKey::UpArrow)},
      {"uparrow", named(NamedKey::UpArrow)},  {"down", named(NamedKey::DownArrow)},
      {"ArrowDown", named(NamedKey::DownArrow)}, {"downarrow", named(NamedKey::DownArrow)},
      {"left", named(NamedKey::LeftArrow)},   {"arrowleft", named(NamedKey::LeftArrow)},
      {"leftarrow", named(NamedKey::LeftArrow)}, {"right", named(NamedKey::RightArrow)},
      {"arrowright", named(NamedKey::RightArrow)}, {"rightarrow", named(NamedKey::RightArrow)},
      {"home", named(NamedKey::Home)},        {"end", named(NamedKey::End)},
      {"pageup", named(NamedKey::PageUp)},    {"pgup", named(NamedKey::PageUp)},
      {"page_up", named(NamedKey::PageUp)},   {"pagedown", named(NamedKey::PageDown)},
      {"pgdn", named(NamedKey::PageDown)},    {"page_down", named(NamedKey::PageDown)},
      {"capslock", named(NamedKey::CapsLock)}, {"caps", named(NamedKey::CapsLock)},
      {"volumeup", named(NamedKey::VolumeUp)}, {"volumedown", named(NamedKey::VolumeDown)},
      {"mute", named(NamedKey::Mute)},        {"volumemute", named(NamedKey::Mute)},
      {"plus", character(U'+')},              {"minus", character(U'-')},
      {"insert", named(NamedKey::Insert)},    {"ins", named(NamedKey::Insert)},
      {"printscreen", named(NamedKey::PrintScreen)}, {"print", named(NamedKey::PrintScreen)},
      {"prtsc", named(NamedKey::PrintScreen)}, {"PrtScn", named(NamedKey::PrintScreen)},
      // White space around the name does not count, Unicode spaces included.
      {"  ctrl\t", named(NamedKey::Control)}, {"\u3000enter\u00a0", named(NamedKey::Return)},
      // Single characters: A to Z are lowered, everything else kept.
      {"a", character(U'a')},                 {"C", character(U'c')},
      {"f", character(U'f')},                 {"F", character(U'f')},
      {"+", character(U'+')},                 {"-", character(U'-')},
      {"5", character(U'5')},                 {"\u00c9", character(U'\u00c9')},
      {"\u3131", character(U'\u3131')},       {"\U0001F600", character(U'\U0001F600')},
      // The control characters the delete keys type are those keys.
      {"\b", named(NamedKey::Backspace)},     {"\x7f", named(NamedKey::ForwardDelete)},
      {" \b ", named(NamedKey::Backspace)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_key_name(c.name), std::optional<InputKey>(c.key)) << c.name;
  }
}

TEST(ParseKeyName, FunctionKeyNumbers) {
  const struct {
    const char* name;
    NamedKey key;
  } keys[] = {
      {"f1", NamedKey::F1},   {"F5", NamedKey::F5},    {"f05", NamedKey::F5},
      {"f+5", NamedKey::F5},  {"F+05", NamedKey::F5},  {"f0000000020", NamedKey::F20},
      {"f19", NamedKey::F19}, {"f20", NamedKey::F20},  {"f10", NamedKey::F10},
  };
  for (const auto& k : keys) EXPECT_EQ(parse_key_name(k.name), named(k.key)) << k.name;
  for (const char* not_a_key : {"f0", "f21", "f255", "f256", "f-1", "f+", "f++5", "f 5", "f5a",
                                "f5.0", "fx", "ff", "g5", "f\u0665"}) {
    EXPECT_EQ(parse_key_name(not_a_key), std::nullopt) << not_a_key;
  }
}

TEST(ParseKeyName, NoKeyName) {
  for (const char* name : {"", "   ", "ab", "ctrl+c", "command!", "escape key", "ctrl-c",
                           "\u00c9SC"}) {
    EXPECT_EQ(parse_key_name(name), std::nullopt) << name;
  }
}

TEST(ComboTokens, PlusRules) {
  const struct {
    const char* combo;
    std::vector<std::string> tokens;
  } cases[] = {
      {"ctrl+c", {"ctrl", "c"}},
      {"cmd++", {"cmd", "+"}},
      {"+", {"+"}},
      {"ctrl+ +a", {"ctrl", " ", "a"}},
      {"ctrl + c", {"ctrl ", " c"}},
      {"a++b", {"a", "", "b"}},
      {"ctrl+", {"ctrl", ""}},
      {"+a", {"+a"}},
      {"cmd+shift++", {"cmd", "shift", "+"}},
      // The hyphen rule: pieces before the last must all be modifiers.
      {"cmd-c", {"cmd", "c"}},
      {"cmd-shift-t", {"cmd", "shift", "t"}},
      {"Ctrl - Alt-x", {"Ctrl ", " Alt", "x"}},
      {"ctrl-", {"ctrl", ""}},
      {"ctrl--", {"ctrl--"}},
      {"a-b", {"a-b"}},
      {"cmd-a-b", {"cmd-a-b"}},
      {"-", {"-"}},
      {"--", {"--"}},
      {"cmd+-", {"cmd", "-"}},
      {"cmd-+", {"cmd-", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(combo_tokens(c.combo), c.tokens) << c.combo;
}

// Eight keys a-h, joined by `separator`.
std::string eight_keys(const std::string& separator) {
  std::string combo = "a";
  for (char key = 'b'; key <= 'h'; ++key) combo += separator + key;
  return combo;
}

TEST(ComboTokens, StopAfterTheFirstKeyBeyondTheLimit) {
  const std::string many_shifts = [] {
    std::string combo;
    for (int i = 0; i < 200'000; ++i) combo += "shift-";
    return combo + "a";
  }();
  const struct {
    std::string combo;
    std::vector<std::string> tokens;
  } cases[] = {
      {eight_keys("+"), {"a", "b", "c", "d", "e", "f", "g", "h"}},
      {eight_keys("+") + "+i+j", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}},
      // Blank tokens are no keys and do not count.
      {"a+ + +" + eight_keys("+").substr(2) + "++i", {"a", " ", " ", "b", "c", "d", "e", "f", "g", "h", "", "i"}},
      {"shift-shift-shift-shift-shift-shift-shift-shift-a",
       {"shift", "shift", "shift", "shift", "shift", "shift", "shift", "shift", "a"}},
      {many_shifts, {"shift", "shift", "shift", "shift", "shift", "shift", "shift", "shift", "shift"}},
      // One piece that is no modifier before the last keeps the text one token.
      {"shift-shift-x-shift-shift-shift-shift-shift-shift-shift-a",
       {"shift-shift-x-shift-shift-shift-shift-shift-shift-shift-a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(combo_tokens(c.combo), c.tokens) << c.combo.substr(0, 80);
}

TEST(ParseKeyCombo, ModifiersFirstInTheirOrderThenKeys) {
  auto combo = parse_key_combo("c+cmd+x+shift+cmd");
  ASSERT_TRUE(combo);
  EXPECT_THAT(combo->modifiers, ElementsAre(InputKey{NamedKey::Command}, InputKey{NamedKey::Shift},
                                            InputKey{NamedKey::Command}));
  EXPECT_THAT(combo->keys, ElementsAre(character(U'c'), character(U'x')));
}

TEST(ParseKeyCombo, Errors) {
  const struct {
    const char* combo;
    const char* error;
  } cases[] = {
      {"", "empty key combo"},
      {" \t\u3000", "empty key combo"},
      {"a-b", "unknown key: a-b"},
      {"f21", "unknown key: f21"},
      {"ctrl+ foo +c", "unknown key: foo"},
      {"ctrl+f0+nothing", "unknown key: f0"},
      {"+a", "unknown key: +a"},
      {"--", "unknown key: --"},
      // A ninth key refuses the combination, whatever it names; an unknown key before it is
      // reported as such.
      {"a+b+c+d+e+f+g+h+i", "key combo has more than 8 keys (at most 8 per call; press the others in another call)"},
      {"a+b+c+d+e+f+g+h+banana", "key combo has more than 8 keys (at most 8 per call; press the others in another call)"},
      {"cmd-cmd-cmd-cmd-cmd-cmd-cmd-cmd-c", "key combo has more than 8 keys (at most 8 per call; press the others in another call)"},
      {"a+banana+c+d+e+f+g+h+i", "unknown key: banana"},
  };
  for (const auto& c : cases) {
    auto combo = parse_key_combo(c.combo);
    ASSERT_FALSE(combo) << c.combo;
    EXPECT_EQ(combo.error(), c.error) << c.combo;
  }
}

TEST(ParseKeyCombo, EightKeysAreEnough) {
  for (const std::string& combo : {eight_keys("+"), std::string("ctrl+alt+shift+cmd+a+b+c+d"),
                                   std::string("ctrl-alt-shift-cmd-ctrl-alt-shift-x"),
                                   std::string("a+ + +b+c+d+e+f+g+h+")}) {
    auto parsed = parse_key_combo(combo);
    ASSERT_TRUE(parsed) << combo << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers.size() + parsed->keys.size(), 8u) << combo;
  }
}

TEST(IsPermanentDelete, TheTwoFamilies) {
  for (const char* refused : {"shift+delete", "shift+del", "cmd+shift+delete", "delete+shift",
                              "cmd+alt+backspace", "cmd+opt+delete", "alt+cmd+shift+bksp",
                              "shift+a+delete", "cmd+alt+\b", "shift+\x7f", "cmd-alt-\x7f"}) {
    auto combo = parse_key_combo(refused);
    ASSERT_TRUE(combo) << refused;
    EXPECT_TRUE(is_permanent_delete(*combo)) << refused;
  }
  for (const char* allowed : {"ctrl+shift+delete", "alt+shift+delete", "cmd+backspace",
                              "cmd+shift+backspace", "delete", "shift+backspace", "cmd+alt+esc",
                              "alt+backspace", "cmd+delete"}) {
    auto combo = parse_key_combo(allowed);
    ASSERT_TRUE(combo) << allowed;
    EXPECT_FALSE(is_permanent_delete(*combo)) << allowed;
  }
}

TEST(MayDeletePermanently, TheModifiersOfTheTwoFamilies) {
  const struct {
    const char* modifiers;
    bool may;
  } cases[] = {
      {"shift", true},      {"cmd+shift", true},      {"cmd+alt", true},
      {"cmd+alt+ctrl", true}, {"cmd+alt+shift", true}, {"ctrl+shift", false},
      {"alt+shift", false}, {"cmd", false},           {"alt", false},
      {"ctrl", false},      {"ctrl+cmd", false},
  };
  for (const auto& c : cases) {
    auto combo = parse_key_combo(c.modifiers);
    ASSERT_TRUE(combo) << c.modifiers;
    EXPECT_EQ(may_delete_permanently(combo->modifiers), c.may) << c.modifiers;
    // Exactly the modifiers that the refusal meets with one of the delete keys.
    bool refused_with_a_delete_key = false;
    for (const char* key : {"+backspace", "+delete"}) {
      auto with_key = parse_key_combo(std::string(c.modifiers) + key);
      ASSERT_TRUE(with_key);
      refused_with_a_delete_key = refused_with_a_delete_key || is_permanent_delete(*with_key);
    }
    EXPECT_EQ(refused_with_a_delete_key, c.may) << c.modifiers;
  }
}

}  // namespace
}  // namespace zelvan

// Which virtual key types a character: the search over keyboard layouts, apart from the
// system call that translates one key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "native/desktop.h"

namespace zelvan::macos {

// The text that virtual key `key_code` types in one keyboard layout, with or without Shift.
using KeyTranslator = std::function<std::u16string(std::uint16_t key_code, bool shift)>;

// A key that types a character: its virtual key code, and whether it needs Shift for it.
struct KeyMatch {
  std::uint16_t code = 0;
  bool shifted = false;
  friend bool operator==(const KeyMatch&, const KeyMatch&) = default;
};

// The keys of the numeric keypad (digits, operators, Clear, Enter, and the JIS keypad comma).
bool is_keypad_key(std::uint16_t key_code);

// The virtual key code in 0..127 whose translation, without or with Shift, is exactly `c`:
// the key a person would press. A key off the keypad wins over a keypad key (shortcuts and
// web pages bind the main row's), then a key that types `c` without Shift over one that needs
// it, then the higher code. Nothing when no key has it. Characters outside the Basic
// Multilingual Plane never match, since one key types one UTF-16 unit.
std::optional<KeyMatch> find_key(char32_t c, const KeyTranslator& translate);

// The same over several layouts, the first that has the character deciding: the current
// layout, then the ASCII-capable one, since an input method's layout (Korean 2-Set types
// jamo) has no key for 'c' while Cmd+C must still reach the C key.
std::optional<KeyMatch> find_key_in_layouts(char32_t c, std::span<const KeyTranslator> layouts);

// The named key whose virtual key code find_key_in_layouts gives for `c`, if it is one: a
// layout that types U+007F with Forward Delete makes that character Forward Delete.
std::optional<NamedKey> named_key_for_character(char32_t c, std::span<const KeyTranslator> layouts);

}  // namespace zelvan::macos

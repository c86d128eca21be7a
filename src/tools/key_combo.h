// Key combinations written as text ("ctrl+c", "cmd-shift-t", "cmd++"): tokens, keys in
// pressing order, and the permanent-delete shortcuts that are never pressed.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tools/key_names.h"

namespace zelvan {

struct KeyCombo {
  std::vector<InputKey> modifiers;  // in the order given
  std::vector<InputKey> keys;       // the ordinary keys, in the order given
};

// The tokens of a trimmed combination, before their names are looked up. Splitting stops
// once it has found one key more than kMaxComboKeys, enough to refuse the combination.
std::vector<std::string> combo_tokens(std::string_view trimmed);

// Parses a whole combination; fails with "empty key combo", "unknown key: {}", or
// combo_too_long() on reaching a key beyond kMaxComboKeys, whatever that key names.
std::expected<KeyCombo, std::string> parse_key_combo(std::string_view combo);

// Shift with ForwardDelete but neither Control nor Option, or Command with Option and
// Backspace or ForwardDelete: the shortcuts that delete without the trash.
bool is_permanent_delete(const KeyCombo& combo);

// Whether `modifiers` make a permanent-delete shortcut with Backspace or ForwardDelete, so
// that it matters which key each character of the combination presses.
bool may_delete_permanently(const std::vector<InputKey>& modifiers);

}  // namespace zelvan

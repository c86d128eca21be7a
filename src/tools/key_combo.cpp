#include "tools/key_combo.h"

#include <algorithm>
#include <optional>

#include "common/unicode.h"
#include "tools/input_limits.h"

namespace zelvan {
namespace {

bool is_blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

// "+" separates keys, except where it can only mean the plus key: in a blank token that
// is the last character or comes before any key ("cmd++", "+"). Stops after the first
// token beyond the limit that is not blank.
std::vector<std::string> split_at_plus(std::string_view text) {
  std::vector<std::string> tokens;
  std::size_t keys = 0;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool is_plus_key = c == '+' && is_blank(current) && (i + 1 == text.size() || tokens.empty());
    if (c != '+' || is_plus_key) {
      current.push_back(c);
      continue;
    }
    if (!is_blank(current) && ++keys > kMaxComboKeys) {
      tokens.push_back(std::move(current));
      return tokens;
    }
    tokens.push_back(std::move(current));
    current.clear();
  }
  tokens.push_back(std::move(current));
  return tokens;
}

bool names_modifier(std::string_view name) {
  const auto key = parse_key_name(name);
  return key && is_modifier(*key);
}

// "cmd-shift-t" as its keys when every piece before the last names a modifier; absent
// when one does not. Modifiers are never blank, so once one modifier more than the limit
// allows has been found the combination has too many keys, whatever follows.
std::optional<std::vector<std::string>> hyphen_pieces(std::string_view text) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t hyphen = text.find('-', start);
    const std::string_view piece = text.substr(start, hyphen - start);
    pieces.emplace_back(piece);
    if (hyphen == std::string_view::npos) return pieces;
    if (!names_modifier(piece)) return std::nullopt;
    if (pieces.size() > kMaxComboKeys) return pieces;
    start = hyphen + 1;
  }
}

bool contains(const std::vector<InputKey>& keys, NamedKey key) {
  return std::ranges::find(keys, InputKey{key}) != keys.end();
}

bool shift_alone(const std::vector<InputKey>& modifiers) {
  return contains(modifiers, NamedKey::Shift) && !contains(modifiers, NamedKey::Control) &&
         !contains(modifiers, NamedKey::Option);
}

bool command_option(const std::vector<InputKey>& modifiers) {
  return contains(modifiers, NamedKey::Command) && contains(modifiers, NamedKey::Option);
}

}  // namespace

std::vector<std::string> combo_tokens(std::string_view trimmed) {
  std::vector<std::string> tokens = split_at_plus(trimmed);
  // "cmd-shift-t" is read like "cmd+shift+t" when every piece before the last is a
  // modifier; "a-b" and "-" stay single keys.
  if (tokens.size() == 1 && trimmed.size() > 1 && trimmed.find('-') != std::string_view::npos) {
    if (auto pieces = hyphen_pieces(trimmed)) return std::move(*pieces);
  }
  return tokens;
}

std::expected<KeyCombo, std::string> parse_key_combo(std::string_view combo) {
  const std::string_view trimmed = trim_unicode_white_space(combo);
  if (trimmed.empty()) return std::unexpected("empty key combo");
  KeyCombo parsed;
  for (const std::string& token : combo_tokens(trimmed)) {
    const std::string_view name = trim_unicode_white_space(token);
    if (name.empty()) continue;
    if (parsed.modifiers.size() + parsed.keys.size() == kMaxComboKeys) {
      return std::unexpected(combo_too_long());
    }
    const auto key = parse_key_name(name);
    if (!key) return std::unexpected("unknown key: " + std::string(name));
    if (is_modifier(*key)) {
      parsed.modifiers.push_back(*key);
    } else {
      parsed.keys.push_back(*key);
    }
  }
  if (parsed.modifiers.empty() && parsed.keys.empty()) return std::unexpected("empty key combo");
  return parsed;
}

bool is_permanent_delete(const KeyCombo& combo) {
  const bool forward_delete = contains(combo.keys, NamedKey::ForwardDelete);
  const bool backspace = contains(combo.keys, NamedKey::Backspace);
  return (forward_delete && shift_alone(combo.modifiers)) ||
         ((backspace || forward_delete) && command_option(combo.modifiers));
}

bool may_delete_permanently(const std::vector<InputKey>& modifiers) {
  return shift_alone(modifiers) || command_option(modifiers);
}

}  // namespace zelvan

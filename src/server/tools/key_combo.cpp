#include "server/tools/key_combo.h"

#include <algorithm>

#include "common/unicode.h"

namespace zelvan {
namespace {

bool is_blank(std::string_view text) { return trim_unicode_white_space(text).empty(); }

// "+" separates keys, except where it can only mean the plus key: in a blank token that
// is the last character or comes before any key ("cmd++", "+").
std::vector<std::string> split_at_plus(std::string_view text) {
  std::vector<std::string> tokens;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool is_plus_key = c == '+' && is_blank(current) && (i + 1 == text.size() || tokens.empty());
    if (c != '+' || is_plus_key) {
      current.push_back(c);
    } else {
      tokens.push_back(std::move(current));
      current.clear();
    }
  }
  tokens.push_back(std::move(current));
  return tokens;
}

std::vector<std::string> split_at_hyphen(std::string_view text) {
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t hyphen = text.find('-', start);
    pieces.emplace_back(text.substr(start, hyphen - start));
    if (hyphen == std::string_view::npos) return pieces;
    start = hyphen + 1;
  }
}

bool names_modifier(std::string_view name) {
  const auto key = parse_key_name(name);
  return key && is_modifier(*key);
}

// For the modifiers (InputKey) and the ordinary keys (ComboKey) alike.
template <typename Key>
bool contains(const std::vector<Key>& keys, NamedKey key) {
  return std::ranges::find(keys, Key{InputKey{key}}) != keys.end();
}

}  // namespace

std::vector<std::string> combo_tokens(std::string_view trimmed) {
  std::vector<std::string> tokens = split_at_plus(trimmed);
  // "cmd-shift-t" is read like "cmd+shift+t" when every piece before the last is a
  // modifier; "a-b" and "-" stay single keys.
  if (tokens.size() == 1 && trimmed.size() > 1 && trimmed.find('-') != std::string_view::npos) {
    std::vector<std::string> pieces = split_at_hyphen(trimmed);
    if (std::all_of(pieces.begin(), pieces.end() - 1, names_modifier)) return pieces;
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
    const auto key = parse_key_name(name);
    if (!key) return std::unexpected("unknown key: " + std::string(name));
    if (is_modifier(*key)) {
      parsed.modifiers.push_back(std::get<InputKey>(*key));
    } else {
      parsed.keys.push_back(*key);
    }
  }
  if (parsed.modifiers.empty() && parsed.keys.empty()) return std::unexpected("empty key combo");
  return parsed;
}

bool is_permanent_delete(const KeyCombo& combo) {
  const auto& mods = combo.modifiers;
  const bool forward_delete = contains(combo.keys, NamedKey::ForwardDelete);
  const bool backspace = contains(combo.keys, NamedKey::Backspace);
  const bool shift_delete = contains(mods, NamedKey::Shift) && forward_delete &&
                            !contains(mods, NamedKey::Control) && !contains(mods, NamedKey::Option);
  const bool command_option_delete = contains(mods, NamedKey::Command) &&
                                     contains(mods, NamedKey::Option) && (backspace || forward_delete);
  return shift_delete || command_option_delete;
}

}  // namespace zelvan

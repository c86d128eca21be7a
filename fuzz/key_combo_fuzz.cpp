// Key names and combinations. For any UTF-8 text: the result does not change when ASCII
// letters change case or white space surrounds the text; a parsed combination written back
// with one canonical name per key parses to the same keys; modifiers and ordinary keys
// land on their own sides; an unknown key is named by a trimmed token of the text; the
// permanent-delete test agrees with its rule; function keys follow "f" + 1..20; a combination
// has at most kMaxComboKeys keys and is refused as too long only with more tokens than that.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/unicode.h"
#include "tools/input_limits.h"
#include "tools/key_combo.h"
#include "tools/key_names.h"

namespace {

using zelvan::InputKey;
using zelvan::NamedKey;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "invariant broken: %s for \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

std::string swap_ascii_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// One name that stands for each key and for nothing else in a combination.
std::string canonical_name(const InputKey& key) {
  if (const auto* c = std::get_if<char32_t>(&key)) {
    if (*c == U'+') return "plus";
    if (*c == U'-') return "minus";
    std::string s;
    zelvan::append_utf8(*c, s);
    return s;
  }
  static constexpr const char* kNames[] = {
      "ctrl", "alt", "shift", "cmd", "capslock", "enter", "tab", "esc", "space", "backspace", "delete",
      "up", "down", "left", "right", "home", "end", "pageup", "pagedown", "insert", "printscreen", "f1", "f2",
      "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15", "f16", "f17",
      "f18", "f19", "f20", "volumeup", "volumedown", "mute"};
  return kNames[static_cast<int>(std::get<NamedKey>(key))];
}

bool same_combo(const zelvan::KeyCombo& a, const zelvan::KeyCombo& b) {
  return a.modifiers == b.modifiers && a.keys == b.keys;
}

bool has(const std::vector<InputKey>& keys, NamedKey key) { return std::ranges::count(keys, InputKey{key}) > 0; }

// The number of "f" + an optional "+" + decimal digits (large values capped at 1000).
std::optional<int> function_number(std::string_view lowered) {
  if (lowered.size() < 2 || lowered[0] != 'f') return std::nullopt;
  std::string_view digits = lowered.substr(lowered[1] == '+' ? 2 : 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  return digits.size() > 3 ? 1000 : digits.empty() ? 0 : std::stoi(std::string(digits));
}

void check_name(std::string_view name) {
  const auto key = zelvan::parse_key_name(name);
  if (zelvan::parse_key_name(swap_ascii_case(name)) != key) fail("key name depends on letter case", name);
  if (zelvan::parse_key_name("\t " + std::string(name) + "\u3000") != key) fail("key name depends on white space", name);
  const std::string lowered = lower_ascii(zelvan::trim_unicode_white_space(name));
  if (const auto number = function_number(lowered)) {
    const bool is_f_key = *number >= 1 && *number <= 20;
    const auto f_key = InputKey{static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + *number - 1)};
    if (key != (is_f_key ? std::optional(f_key) : std::nullopt)) fail("function key", name);
  } else if (key && zelvan::count_scalars(lowered) == 1) {
    const bool character_key = std::holds_alternative<char32_t>(*key);
    if (character_key && *key != InputKey{zelvan::decode_utf8(lowered).front()}) fail("a character is another key", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!zelvan::is_valid_utf8(text)) return 0;  // combinations come from JSON strings
  check_name(text);

  const auto combo = zelvan::parse_key_combo(text);
  const auto swapped = zelvan::parse_key_combo(swap_ascii_case(text));
  if (combo.has_value() != swapped.has_value()) fail("combination depends on letter case", text);
  if (!combo) {
    if (lower_ascii(combo.error()) != lower_ascii(swapped.error())) fail("error depends on letter case", text);
    const std::string& error = combo.error();
    if (error == "empty key combo") return 0;
    if (error == zelvan::combo_too_long()) {
      std::size_t keys = 0;
      for (const std::string& token : zelvan::combo_tokens(zelvan::trim_unicode_white_space(text))) {
        if (!zelvan::trim_unicode_white_space(token).empty()) ++keys;
      }
      if (keys <= zelvan::kMaxComboKeys) fail("a combination within the limit called too long", text);
      return 0;
    }
    if (!error.starts_with("unknown key: ")) fail("unexpected error text", error);
    const std::string_view token = std::string_view(error).substr(13);
    if (token.empty() || zelvan::trim_unicode_white_space(token) != token) fail("unknown key is not a trimmed token", text);
    if (text.find(token) == std::string_view::npos) fail("unknown key is not in the text", text);
    if (zelvan::parse_key_name(token)) fail("a known key was called unknown", text);
    return 0;
  }
  if (!same_combo(*combo, *swapped)) fail("combination depends on letter case", text);
  if (combo->modifiers.empty() && combo->keys.empty()) fail("no key in a parsed combination", text);
  if (combo->modifiers.size() + combo->keys.size() > zelvan::kMaxComboKeys) fail("more keys than the limit", text);
  for (const auto& m : combo->modifiers) {
    if (!zelvan::is_modifier(m)) fail("an ordinary key among the modifiers", text);
  }
  for (const auto& k : combo->keys) {
    if (zelvan::is_modifier(k)) fail("a modifier among the ordinary keys", text);
  }

  std::string canonical;
  for (const auto& m : combo->modifiers) canonical += canonical_name(m) + "+";
  for (const auto& k : combo->keys) canonical += canonical_name(k) + "+";
  canonical.pop_back();
  const auto reparsed = zelvan::parse_key_combo(canonical);
  if (!reparsed || !same_combo(*combo, *reparsed)) fail("canonical form parses differently", canonical);

  const auto& mods = combo->modifiers;
  const bool shift_delete = has(mods, NamedKey::Shift) && has(combo->keys, NamedKey::ForwardDelete) &&
                            !has(mods, NamedKey::Control) && !has(mods, NamedKey::Option);
  const bool command_option_delete = has(mods, NamedKey::Command) && has(mods, NamedKey::Option) &&
                                     (has(combo->keys, NamedKey::Backspace) || has(combo->keys, NamedKey::ForwardDelete));
  if (zelvan::is_permanent_delete(*combo) != (shift_delete || command_option_delete)) fail("permanent-delete test", text);
  return 0;
}

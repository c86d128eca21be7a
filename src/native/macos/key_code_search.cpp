#include "native/macos/key_code_search.h"

#include <tuple>

#include "native/macos/key_codes.h"

namespace zelvan::macos {
namespace {

// Higher is preferred: off the keypad first, then without Shift, then the higher code.
auto preference(const KeyMatch& match) {
  return std::tuple(!is_keypad_key(match.code), !match.shifted, match.code);
}

}  // namespace

bool is_keypad_key(std::uint16_t key_code) {
  switch (key_code) {
    case 65:  // decimal point
    case 67:  // *
    case 69:  // +
    case 71:  // Clear
    case 75:  // /
    case 76:  // Enter
    case 78:  // -
    case 81:  // =
    case 95:  // the JIS keypad's comma
      return true;
    default:
      // 0 to 7 are 82 to 89; 8 and 9 are 91 and 92.
      return (key_code >= 82 && key_code <= 89) || key_code == 91 || key_code == 92;
  }
}

std::optional<KeyMatch> find_key(char32_t c, const KeyTranslator& translate) {
  if (c > 0xFFFF) return std::nullopt;
  const std::u16string wanted(1, static_cast<char16_t>(c));
  std::optional<KeyMatch> found;
  for (std::uint16_t code = 0; code < 128; ++code) {
    for (const bool shift : {false, true}) {
      const KeyMatch match{code, shift};
      if (translate(code, shift) != wanted) continue;
      if (!found || preference(match) > preference(*found)) found = match;
    }
  }
  return found;
}

std::optional<KeyMatch> find_key_in_layouts(char32_t c, std::span<const KeyTranslator> layouts) {
  for (const KeyTranslator& layout : layouts) {
    if (const std::optional<KeyMatch> match = find_key(c, layout)) return match;
  }
  return std::nullopt;
}

std::optional<NamedKey> named_key_for_character(char32_t c, std::span<const KeyTranslator> layouts) {
  const std::optional<KeyMatch> match = find_key_in_layouts(c, layouts);
  if (!match) return std::nullopt;
  return find_named_key(
      [code = match->code](NamedKey key) { return virtual_key_code(key) == code; });
}

}  // namespace zelvan::macos

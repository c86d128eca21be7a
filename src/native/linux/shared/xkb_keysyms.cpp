#include "native/linux/shared/xkb_keysyms.h"

#include <xkbcommon/xkbcommon.h>

#include "native/linux/shared/named_keysyms.h"

namespace zelvan {
namespace {

constexpr Keysym kUnicodeKeysymBase = 0x01000000;

// A line break is typed with Return and a tab with Tab; xkbcommon would make a line feed
// Linefeed, a key no layout has.
std::optional<Keysym> typing_keysym(char32_t c) {
  if (c == U'\n' || c == U'\r') return XKB_KEY_Return;
  if (c == U'\t') return XKB_KEY_Tab;
  return std::nullopt;
}

bool is_latin1(char32_t c) { return (c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff); }

}  // namespace

Keysym unicode_keysym(char32_t c) {
  if (auto typed = typing_keysym(c)) return *typed;
  if (is_latin1(c)) return c;
  return kUnicodeKeysymBase | static_cast<Keysym>(c);
}

Keysym keysym_for_character(char32_t c) {
  if (auto typed = typing_keysym(c)) return *typed;
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

Keysym legacy_keysym(Keysym keysym) {
  if (keysym < kUnicodeKeysymBase + 0x100 || keysym > kUnicodeKeysymBase + 0x10ffff) return keysym;
  const Keysym legacy = keysym_for_character(static_cast<char32_t>(keysym - kUnicodeKeysymBase));
  return legacy != XKB_KEY_NoSymbol ? legacy : keysym;
}

std::optional<NamedKey> named_key_of_keysym(Keysym keysym) {
  return find_named_key([keysym](NamedKey key) { return keysym_for_named_key(key) == keysym; });
}

}  // namespace zelvan

// Keysyms of characters as X11 and xkbcommon share them, for both Linux back ends. A
// character beyond Latin-1 has up to two: its Unicode keysym, which names it on any layout,
// and the legacy keysym of its script, which layouts of such scripts carry (ru, gr).
#pragma once

#include <cstdint>
#include <optional>

#include "native/desktop.h"

namespace zelvan {

using Keysym = std::uint32_t;

inline constexpr Keysym kNoSymbol = 0;

// Latin-1 as its own value, every other character its Unicode keysym (0x1000000 + code
// point). Line feed and carriage return are Return and tab is Tab, as a user types them.
Keysym unicode_keysym(char32_t c);

// xkbcommon's keysym for a character: the legacy keysym where X has one (Cyrillic pe 0x6d0,
// Greek alpha 0x7e1, the ellipsis 0xaae, and for control characters the function keys':
// U+0008 BackSpace, U+007F Delete), otherwise unicode_keysym's. Line breaks and tab as there.
Keysym keysym_for_character(char32_t c);

// For the Unicode keysym of a character beyond Latin-1, the legacy keysym of that character;
// any other keysym, or one whose character has no legacy keysym, is returned as it is.
Keysym legacy_keysym(Keysym keysym);

// The named key whose keysym `keysym` is.
std::optional<NamedKey> named_key_of_keysym(Keysym keysym);

}  // namespace zelvan

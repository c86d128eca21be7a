// Which virtual key types a character: the search over a keyboard layout, apart from the
// system call that translates one key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zelvan {

// The text that virtual key `key_code` types in the current layout, with or without Shift.
using KeyTranslator = std::function<std::u16string(std::uint16_t key_code, bool shift)>;

// The virtual key code in 0..127 whose translation, without or with Shift, is exactly `c`.
// The highest such code wins; 0 when there is none. Characters outside the Basic
// Multilingual Plane never match, since one key types one UTF-16 unit.
std::uint16_t find_key_code(char32_t c, const KeyTranslator& translate);

}  // namespace zelvan

// How each key reaches Windows: the virtual key of its keyboard input, with the extended-key
// flag where a hardware keyboard sends the E0 prefix, and the modifiers a character's key needs
// in a layout (what VkKeyScanEx reports). Plain C++, so that every platform tests it; the
// numbers are the documented VK_* values.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/desktop.h"

namespace zelvan::windows {

struct VirtualKey {
  std::uint16_t code = 0;
  bool extended = false;
  friend bool operator==(const VirtualKey&, const VirtualKey&) = default;
};

// Every named key: Command is the Windows key, Option is Alt; the media keys are the volume keys.
VirtualKey virtual_key(NamedKey key);

// The named key whose virtual key is `code`, if one is (a layout may put a character on
// Backspace or Delete).
std::optional<NamedKey> named_key_of_code(std::uint16_t code);

// A character's key in a layout and the modifiers it is typed with. AltGr is Ctrl with Alt,
// as Windows reports and accepts it.
struct CharacterKey {
  VirtualKey key;
  std::vector<NamedKey> modifiers;  // among Shift, Control, Option, in the order they go down
  friend bool operator==(const CharacterKey&, const CharacterKey&) = default;
};

// What VkKeyScanEx returned for a character: the key in the low byte, the shift state above
// it. None where no key of the layout types the character (-1), or only with a shift state
// that cannot be pressed (the Hankaku and reserved bits).
std::optional<CharacterKey> character_key(std::int16_t scan);

}  // namespace zelvan::windows

// Which keysym a key or a character is, and which modifiers a keyboard state holds, in the
// terms of the keymaps this back end generates: pure rules, unit-tested.
#pragma once

#include <cstdint>
#include <optional>

#include "native/desktop.h"
#include "native/linux/shared/xkb_keysyms.h"

namespace zelvan::wayland {

// Command is Super and Option is Alt, as on X11.
Keysym keysym_of(const InputKey& key);

// The named key a character is pressed as. The generated keymaps give every keysym a key of
// its own, so a character is a named key exactly when its keysym is that key's (a line feed is
// Return; xkbcommon gives U+0008 and U+007F the BackSpace and Delete keysyms).
std::optional<NamedKey> named_key_of_character(char32_t c);

// Modifier masks in the indices of a keymap's real modifiers, which come first in this order.
inline constexpr std::uint32_t kShiftMask = 1u << 0;
inline constexpr std::uint32_t kLockMask = 1u << 1;
inline constexpr std::uint32_t kControlMask = 1u << 2;
inline constexpr std::uint32_t kMod1Mask = 1u << 3;  // Alt
inline constexpr std::uint32_t kMod4Mask = 1u << 6;  // Super

// The modifiers to report for a keyboard state: the held modifier keys as depressed ones,
// Caps Lock as the locked one.
struct ModifierState {
  std::uint32_t depressed = 0;
  std::uint32_t locked = 0;
  friend bool operator==(const ModifierState&, const ModifierState&) = default;
};
ModifierState modifiers_of(const KeyboardState& keyboard);

}  // namespace zelvan::wayland

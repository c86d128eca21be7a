// The keymaps of the virtual keyboard: the modifier keys on fixed keycodes, and every other
// keysym on a keycode of its own, placed as keys need them. Wayland clients look keys up in
// the keymap the keyboard sent, so any keysym (any script, emoji, media keys) can be typed
// by sending a keymap that has it. A pure rule, unit-tested against xkbcommon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "native/wayland/key_rules.h"

namespace zelvan::wayland {

// Keys travel as evdev codes, which are XKB keycodes less 8.
inline constexpr std::uint32_t kEvdevOffset = 8;

class KeySlots {
 public:
  // Keycodes for keysyms other than the modifiers': XKB keycodes 14 to 255.
  static constexpr std::size_t kCapacity = 242;

  // The XKB keycode of `keysym`, when it has one.
  std::optional<std::uint32_t> keycode_of(Keysym keysym) const;

  // Gives every keysym of `wanted` a keycode. Keysyms already placed keep theirs; when the
  // slots run out, those neither wanted nor in `pinned` (the keys held down) make room.
  // False when `wanted` and `pinned` cannot fit together; nothing changes then.
  bool place(std::span<const Keysym> wanted, std::span<const Keysym> pinned);

  // Whether the keymap changed since it was last sent; `keymap_text` clears it.
  bool changed() const { return changed_; }
  // The keymap in XKB's text form, its keycodes named `name`: compositors pass the name on to
  // clients, so that a keymap announced on the seat can be told for this one.
  std::string keymap_text(std::string_view name);

 private:
  std::vector<Keysym> slots_;  // slot i is keycode 14 + i; 0 marks a free one
  bool changed_ = true;
};

// The name a keymap in XKB's text form gives its keycodes ("evdev+aliases(qwerty)" for a
// layout of the system's XKB data); empty when it gives none.
std::string keycodes_name(std::string_view text);

}  // namespace zelvan::wayland

#include "native/wayland/key_rules.h"

#include "native/linux/shared/named_keysyms.h"

namespace zelvan::wayland {
namespace {

std::uint32_t mask_of(const InputKey& key) {
  const auto* named = std::get_if<NamedKey>(&key);
  if (named == nullptr) return 0;
  switch (*named) {
    case NamedKey::Shift: return kShiftMask;
    case NamedKey::Control: return kControlMask;
    case NamedKey::Option: return kMod1Mask;
    case NamedKey::Command: return kMod4Mask;
    default: return 0;
  }
}

}  // namespace

Keysym keysym_of(const InputKey& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) return keysym_for_named_key(*named);
  return keysym_for_character(std::get<char32_t>(key));
}

std::optional<NamedKey> named_key_of_character(char32_t c) { return named_key_of_keysym(keysym_for_character(c)); }

ModifierState modifiers_of(const KeyboardState& keyboard) {
  ModifierState state;
  for (const InputKey& key : keyboard.held) state.depressed |= mask_of(key);
  if (keyboard.caps_lock) state.locked = kLockMask;
  return state;
}

}  // namespace zelvan::wayland

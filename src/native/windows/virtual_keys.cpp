#include "native/windows/virtual_keys.h"

namespace zelvan::windows {
namespace {

constexpr std::uint16_t kF1 = 0x70;
constexpr int kShiftStateShift = 1;
constexpr int kShiftStateControl = 2;
constexpr int kShiftStateAlt = 4;

}  // namespace

VirtualKey virtual_key(NamedKey key) {
  switch (key) {
    case NamedKey::Control: return {0xA2, false};  // VK_LCONTROL
    case NamedKey::Option: return {0xA4, false};   // VK_LMENU
    case NamedKey::Shift: return {0xA0, false};    // VK_LSHIFT
    case NamedKey::Command: return {0x5B, true};   // VK_LWIN
    case NamedKey::CapsLock: return {0x14, false};
    case NamedKey::Return: return {0x0D, false};
    case NamedKey::Tab: return {0x09, false};
    case NamedKey::Escape: return {0x1B, false};
    case NamedKey::Space: return {0x20, false};
    case NamedKey::Backspace: return {0x08, false};
    case NamedKey::ForwardDelete: return {0x2E, true};  // VK_DELETE
    case NamedKey::UpArrow: return {0x26, true};
    case NamedKey::DownArrow: return {0x28, true};
    case NamedKey::LeftArrow: return {0x25, true};
    case NamedKey::RightArrow: return {0x27, true};
    case NamedKey::Home: return {0x24, true};
    case NamedKey::End: return {0x23, true};
    case NamedKey::PageUp: return {0x21, true};    // VK_PRIOR
    case NamedKey::PageDown: return {0x22, true};  // VK_NEXT
    case NamedKey::Insert: return {0x2D, true};
    case NamedKey::PrintScreen: return {0x2C, true};  // VK_SNAPSHOT
    case NamedKey::VolumeUp: return {0xAF, true};
    case NamedKey::VolumeDown: return {0xAE, true};
    case NamedKey::Mute: return {0xAD, true};
    default: break;
  }
  // F1 to F20 are consecutive, from VK_F1.
  return {static_cast<std::uint16_t>(kF1 + (static_cast<int>(key) - static_cast<int>(NamedKey::F1))), false};
}

std::optional<NamedKey> named_key_of_code(std::uint16_t code) {
  return find_named_key([code](NamedKey key) { return virtual_key(key).code == code; });
}

std::optional<CharacterKey> character_key(std::int16_t scan) {
  if (scan == -1) return std::nullopt;
  const auto code = static_cast<std::uint16_t>(scan & 0xFF);
  const int shift_state = (scan >> 8) & 0xFF;
  if ((shift_state & ~(kShiftStateShift | kShiftStateControl | kShiftStateAlt)) != 0) return std::nullopt;
  CharacterKey character{{code, false}, {}};
  if (shift_state & kShiftStateShift) character.modifiers.push_back(NamedKey::Shift);
  if (shift_state & kShiftStateControl) character.modifiers.push_back(NamedKey::Control);
  if (shift_state & kShiftStateAlt) character.modifiers.push_back(NamedKey::Option);
  return character;
}

}  // namespace zelvan::windows

#include "native/linux/shared/named_keysyms.h"

namespace zelvan {

std::uint32_t keysym_for_named_key(NamedKey key) {
  switch (key) {
    case NamedKey::Control: return 0xffe3;  // Control_L
    case NamedKey::Option: return 0xffe9;   // Alt_L
    case NamedKey::Shift: return 0xffe1;    // Shift_L
    case NamedKey::Command: return 0xffeb;  // Super_L
    case NamedKey::CapsLock: return 0xffe5;
    case NamedKey::Return: return 0xff0d;
    case NamedKey::Tab: return 0xff09;
    case NamedKey::Escape: return 0xff1b;
    case NamedKey::Space: return 0x20;
    case NamedKey::Backspace: return 0xff08;
    case NamedKey::ForwardDelete: return 0xffff;  // Delete
    case NamedKey::UpArrow: return 0xff52;
    case NamedKey::DownArrow: return 0xff54;
    case NamedKey::LeftArrow: return 0xff51;
    case NamedKey::RightArrow: return 0xff53;
    case NamedKey::Home: return 0xff50;
    case NamedKey::End: return 0xff57;
    case NamedKey::PageUp: return 0xff55;    // Prior
    case NamedKey::PageDown: return 0xff56;  // Next
    case NamedKey::Insert: return 0xff63;
    case NamedKey::PrintScreen: return 0xff61;  // Print
    case NamedKey::VolumeUp: return 0x1008ff13;    // XF86AudioRaiseVolume
    case NamedKey::VolumeDown: return 0x1008ff11;  // XF86AudioLowerVolume
    case NamedKey::Mute: return 0x1008ff12;        // XF86AudioMute
    default:
      break;
  }
  // F1 … F20 are consecutive keysyms, as they are consecutive enumerators.
  const int n = static_cast<int>(key) - static_cast<int>(NamedKey::F1);
  return 0xffbe + static_cast<std::uint32_t>(n);
}

}  // namespace zelvan

#include "native/macos/key_codes.h"

#include <array>

namespace zelvan::macos {
namespace {

constexpr std::array<std::uint16_t, 20> kFunctionKeyCodes{
    122, 120, 99, 118, 96, 97, 98, 100, 101, 109,   // F1 to F10
    103, 111, 105, 107, 113, 106, 64, 79, 80, 90,  // F11 to F20
};

constexpr std::int64_t kSoundUp = 0;    // NX_KEYTYPE_SOUND_UP
constexpr std::int64_t kSoundDown = 1;  // NX_KEYTYPE_SOUND_DOWN
constexpr std::int64_t kMute = 7;       // NX_KEYTYPE_MUTE

}  // namespace

std::expected<void, std::string> key_exists(NamedKey key) {
  switch (key) {
    case NamedKey::Insert: return std::unexpected("Insert key does not exist on macOS");
    case NamedKey::PrintScreen:
      return std::unexpected("PrintScreen does not exist on macOS; use cmd+shift+3 / cmd+shift+4");
    default: return {};
  }
}

std::optional<std::uint16_t> virtual_key_code(NamedKey key) {
  switch (key) {
    case NamedKey::Control: return 59;
    case NamedKey::Option: return 58;
    case NamedKey::Shift: return 56;
    case NamedKey::Command: return 55;
    case NamedKey::CapsLock: return 57;
    case NamedKey::Return: return 36;
    case NamedKey::Tab: return 48;
    case NamedKey::Escape: return 53;
    case NamedKey::Space: return 49;
    case NamedKey::Backspace: return 51;
    case NamedKey::ForwardDelete: return 117;
    case NamedKey::UpArrow: return 126;
    case NamedKey::DownArrow: return 125;
    case NamedKey::LeftArrow: return 123;
    case NamedKey::RightArrow: return 124;
    case NamedKey::Home: return 115;
    case NamedKey::End: return 119;
    case NamedKey::PageUp: return 116;
    case NamedKey::PageDown: return 121;
    case NamedKey::Insert:
    case NamedKey::PrintScreen:
    case NamedKey::VolumeUp:
    case NamedKey::VolumeDown:
    case NamedKey::Mute: return std::nullopt;
    default: break;
  }
  // Only the function keys are left; they are contiguous in the enumeration.
  return kFunctionKeyCodes.at(static_cast<std::size_t>(key) - static_cast<std::size_t>(NamedKey::F1));
}

std::optional<std::int64_t> media_key_type(NamedKey key) {
  switch (key) {
    case NamedKey::VolumeUp: return kSoundUp;
    case NamedKey::VolumeDown: return kSoundDown;
    case NamedKey::Mute: return kMute;
    default: return std::nullopt;
  }
}

std::int64_t media_key_data1(std::int64_t key_type, bool down) {
  return (key_type << 16) | (down ? 0x0A00 : 0x0B00);
}

}  // namespace zelvan::macos

#include "native/x11/keysyms.h"

#include <algorithm>
#include <cstdlib>

namespace zelvan::x11 {
namespace {

// The core protocol's upper case for a keysym in Latin-1; other keysyms have none here.
Keysym latin1_upper(Keysym ks) {
  if (ks >= 'a' && ks <= 'z') return ks - 0x20;
  if (ks >= 0xe0 && ks <= 0xfe && ks != 0xf7) return ks - 0x20;
  return ks;
}

}  // namespace

Keysym keysym_for_named_key(NamedKey key) {
  switch (key) {
    case NamedKey::Control: return 0xffe3;  // Control_L
    case NamedKey::Option: return 0xffe9;   // Alt_L
    case NamedKey::Shift: return kShiftL;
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
    case NamedKey::VolumeUp: return 0x1008ff13;    // XF86AudioRaiseVolume
    case NamedKey::VolumeDown: return 0x1008ff11;  // XF86AudioLowerVolume
    case NamedKey::Mute: return 0x1008ff12;        // XF86AudioMute
    default:
      break;
  }
  // F1 … F20 are consecutive keysyms, as they are consecutive enumerators.
  const int n = static_cast<int>(key) - static_cast<int>(NamedKey::F1);
  return 0xffbe + static_cast<Keysym>(n);
}

Keysym keysym_for_character(char32_t c) {
  if (c == U'\n' || c == U'\r') return 0xff0d;
  if (c == U'\t') return 0xff09;
  if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return c;
  return 0x01000000u | static_cast<Keysym>(c);
}

Keysym KeyboardMap::at(Keycode code, unsigned column) const {
  if (code < min_keycode || column >= keysyms_per_keycode) return kNoSymbol;
  const std::size_t index = std::size_t{static_cast<std::size_t>(code - min_keycode)} * keysyms_per_keycode + column;
  return index < keysyms.size() ? keysyms[index] : kNoSymbol;
}

std::vector<Keysym> KeyboardMap::row(Keycode code) const {
  std::vector<Keysym> out;
  for (unsigned column = 0; column < keysyms_per_keycode; ++column) out.push_back(at(code, column));
  return out;
}

void KeyboardMap::set_row(Keycode code, const std::vector<Keysym>& row) {
  if (code < min_keycode) return;
  const std::size_t first = std::size_t{static_cast<std::size_t>(code - min_keycode)} * keysyms_per_keycode;
  for (unsigned column = 0; column < keysyms_per_keycode && first + column < keysyms.size(); ++column) {
    keysyms[first + column] = column < row.size() ? row[column] : kNoSymbol;
  }
}

unsigned group_of_state(std::uint16_t state) { return (state >> 13) & 3u; }

std::optional<KeyChoice> find_key(const KeyboardMap& map, Keysym keysym, unsigned group) {
  if (keysym == kNoSymbol) return std::nullopt;
  const unsigned first_column = group == 1 && map.keysyms_per_keycode >= 4 ? 2 : 0;
  std::optional<KeyChoice> shifted;
  for (std::size_t i = 0; i < map.keycode_count(); ++i) {
    const auto code = static_cast<Keycode>(map.min_keycode + i);
    Keysym plain = map.at(code, first_column);
    Keysym upper = map.at(code, first_column + 1);
    if (plain == kNoSymbol && upper == kNoSymbol && first_column != 0) {
      // A key without a second group has its first one in every group.
      plain = map.at(code, 0);
      upper = map.at(code, 1);
    }
    if (upper == kNoSymbol) upper = latin1_upper(plain);
    if (plain == keysym) return KeyChoice{code, false};
    if (upper == keysym && !shifted) shifted = KeyChoice{code, true};
  }
  return shifted;
}

std::vector<Keycode> spare_keycodes(const KeyboardMap& map) {
  std::vector<Keycode> spare;
  for (std::size_t i = map.keycode_count(); i-- > 0;) {
    const auto code = static_cast<Keycode>(map.min_keycode + i);
    const auto row = map.row(code);
    const bool empty = std::ranges::all_of(row, [](Keysym ks) { return ks == kNoSymbol; });
    if (empty && std::ranges::find(map.modifier_keycodes, code) == map.modifier_keycodes.end()) {
      spare.push_back(code);
    }
  }
  return spare;
}

std::vector<ButtonClicks> scroll_clicks(std::int32_t wheel1, std::optional<std::int32_t> wheel2) {
  std::vector<ButtonClicks> clicks;
  auto add = [&](std::int32_t lines, std::uint8_t positive, std::uint8_t negative) {
    if (lines == 0) return;
    const auto count = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(lines)));
    clicks.push_back({lines > 0 ? positive : negative, count});
  };
  add(wheel1, 4, 5);
  if (wheel2) add(*wheel2, 6, 7);
  return clicks;
}

}  // namespace zelvan::x11

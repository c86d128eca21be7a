#include "tools/key_names.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "common/unicode.h"

namespace zelvan {
namespace {

using Entry = std::pair<std::string_view, InputKey>;

const std::array kNamedKeys{
    Entry{"ctrl", NamedKey::Control},        Entry{"control", NamedKey::Control},
    Entry{"ctl", NamedKey::Control},         Entry{"alt", NamedKey::Option},
    Entry{"opt", NamedKey::Option},          Entry{"option", NamedKey::Option},
    Entry{"menu", NamedKey::Option},         Entry{"shift", NamedKey::Shift},
    Entry{"cmd", NamedKey::Command},         Entry{"command", NamedKey::Command},
    Entry{"meta", NamedKey::Command},        Entry{"super", NamedKey::Command},
    Entry{"win", NamedKey::Command},         Entry{"windows", NamedKey::Command},
    Entry{"os", NamedKey::Command},          Entry{"\u2318", NamedKey::Command},
    Entry{"enter", NamedKey::Return},        Entry{"return", NamedKey::Return},
    Entry{"ret", NamedKey::Return},          Entry{"tab", NamedKey::Tab},
    Entry{"esc", NamedKey::Escape},          Entry{"escape", NamedKey::Escape},
    Entry{"backspace", NamedKey::Backspace}, Entry{"bksp", NamedKey::Backspace},
    Entry{"delete", NamedKey::ForwardDelete}, Entry{"del", NamedKey::ForwardDelete},
    Entry{"space", NamedKey::Space},         Entry{"spacebar", NamedKey::Space},
    Entry{"up", NamedKey::UpArrow},          Entry{"arrowup", NamedKey::UpArrow},
    Entry{"uparrow", NamedKey::UpArrow},     Entry{"down", NamedKey::DownArrow},
    Entry{"arrowdown", NamedKey::DownArrow}, Entry{"downarrow", NamedKey::DownArrow},
    Entry{"left", NamedKey::LeftArrow},      Entry{"arrowleft", NamedKey::LeftArrow},
    Entry{"leftarrow", NamedKey::LeftArrow}, Entry{"right", NamedKey::RightArrow},
    Entry{"arrowright", NamedKey::RightArrow}, Entry{"rightarrow", NamedKey::RightArrow},
    Entry{"home", NamedKey::Home},           Entry{"end", NamedKey::End},
    Entry{"pageup", NamedKey::PageUp},       Entry{"pgup", NamedKey::PageUp},
    Entry{"page_up", NamedKey::PageUp},      Entry{"pagedown", NamedKey::PageDown},
    Entry{"pgdn", NamedKey::PageDown},       Entry{"page_down", NamedKey::PageDown},
    Entry{"capslock", NamedKey::CapsLock},   Entry{"caps", NamedKey::CapsLock},
    Entry{"volumeup", NamedKey::VolumeUp},   Entry{"volumedown", NamedKey::VolumeDown},
    Entry{"mute", NamedKey::Mute},           Entry{"volumemute", NamedKey::Mute},
    Entry{"plus", U'+'},                     Entry{"minus", U'-'},
    Entry{"insert", NamedKey::Insert},       Entry{"ins", NamedKey::Insert},
    Entry{"printscreen", NamedKey::PrintScreen}, Entry{"print", NamedKey::PrintScreen},
    Entry{"prtsc", NamedKey::PrintScreen},   Entry{"prtscn", NamedKey::PrintScreen},
    // The control characters the two delete keys type, so that no spelling of a delete key
    // passes for an ordinary character.
    Entry{"\b", NamedKey::Backspace},       Entry{"\x7f", NamedKey::ForwardDelete},
};

std::string lower_ascii_letters(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// An unsigned 8-bit decimal: an optional "+", then digits only (leading zeros allowed).
std::optional<std::uint8_t> parse_u8(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::optional<InputKey> function_key(std::string_view name) {
  if (!name.starts_with('f')) return std::nullopt;
  const auto number = parse_u8(name.substr(1));
  if (!number || *number < 1 || *number > 20) return std::nullopt;
  return InputKey{static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + *number - 1)};
}

}  // namespace

std::optional<InputKey> parse_key_name(std::string_view name) {
  const std::string lowered = lower_ascii_letters(trim_unicode_white_space(name));
  for (const auto& [key_name, key] : kNamedKeys) {
    if (key_name == lowered) return key;
  }
  if (auto key = function_key(lowered)) return key;
  if (const std::u32string scalars = decode_utf8(lowered); scalars.size() == 1) {
    return InputKey{scalars.front()};
  }
  return std::nullopt;
}

bool is_modifier(const InputKey& key) {
  const NamedKey* named = std::get_if<NamedKey>(&key);
  return named && (*named == NamedKey::Control || *named == NamedKey::Option ||
                   *named == NamedKey::Shift || *named == NamedKey::Command);
}

}  // namespace zelvan

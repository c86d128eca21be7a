// How each key reaches the macOS event system: the virtual key code of its keyboard event
// or, for the three media keys, the key type and data1 of a system-defined event.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "native/desktop.h"

namespace zelvan::macos {

// Insert and PrintScreen fail with the reply that a Mac keyboard has no such key; every other
// named key is there.
std::expected<void, std::string> key_exists(NamedKey key);

// kVK_* of a key posted as a keyboard event; absent for the media keys and the keys a Mac
// keyboard lacks.
std::optional<std::uint16_t> virtual_key_code(NamedKey key);

// NX_KEYTYPE_* of VolumeUp, VolumeDown and Mute; absent for every other key.
std::optional<std::int64_t> media_key_type(NamedKey key);

// The system-defined event's data1: the key type in the upper 16 bits, then 0x0A for a
// key down or 0x0B for a key up in the byte above the low byte.
std::int64_t media_key_data1(std::int64_t key_type, bool down);

}  // namespace zelvan::macos

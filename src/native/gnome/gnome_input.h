// Input on GNOME through mutter's remote-desktop session: absolute pointer motion on the
// stream of the monitor under the point, evdev buttons, discrete scroll steps, and keys as
// the evdev keycodes of the compositor's own keymap.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "native/desktop.h"
#include "native/gnome/gnome_connection.h"

namespace zelvan::gnome {

// "cannot type {character}: ..." for text beyond the keymap that the input-method engine
// could not commit, with the engine's reason.
std::string beyond_keymap_text(char32_t c, std::string_view engine_failure);

std::expected<std::unique_ptr<InputBackend>, std::string> open_gnome_input(std::shared_ptr<Connection> connection);

}  // namespace zelvan::gnome

// The input controller's life in the server state: created by the first input operation,
// closed when the stdio loop ends.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "tools/server_state.h"

namespace zelvan {

// The input operations of the tools, each on the controller created on first use; a
// failure to create it is the operation's error and posts nothing, and the next operation
// tries again (a permission granted meanwhile works without a restart).
// A named key the desktop's keyboards lack fails with the desktop's reply before the
// controller is needed.
std::expected<void, std::string> move_pointer(ServerState& state, std::int32_t x, std::int32_t y);
std::expected<void, std::string> mouse_button(ServerState& state, MouseButton button,
                                              Direction direction);
std::expected<void, std::string> scroll_wheel(ServerState& state, std::int32_t dx, std::int32_t dy);
std::expected<void, std::string> press_key(ServerState& state, const InputKey& key,
                                           Direction direction);
std::expected<void, std::string> type_text(ServerState& state, std::string_view utf8);
// The named key that pressing `c` would press on this system, if it is one; posts nothing.
std::expected<std::optional<NamedKey>, std::string> named_key_for(ServerState& state, char32_t c);
// Whether a window is known to have the keyboard focus; posts nothing.
std::expected<KeyboardFocus, std::string> keyboard_focus(ServerState& state);

// Releases held keys and waits for the posted events; does nothing without a controller.
void close_input_controller(ServerState& state);

}  // namespace zelvan

// The input controller's life in the server state: created by the first input operation,
// closed when the stdio loop ends.
#pragma once

#include <expected>
#include <string>

#include "server/server_state.h"

namespace zelvan {

// The controller, created on first use. On failure nothing is stored, so the next
// operation asks again (a permission granted meanwhile works without a restart).
std::expected<InputController*, std::string> ensure_input_controller(ServerState& state);

// Releases held keys and waits for the posted events; does nothing without a controller.
void close_input_controller(ServerState& state);

}  // namespace zelvan

// Synthetic input through XTEST: the X11 InputBackend. Keys are real key events on real
// keycodes, so a modifier held here is held for the X server and every client.
#pragma once

#include <memory>

#include "native/desktop.h"
#include "native/x11/x11_connection.h"

namespace zelvan::x11 {

// Fails with "simulating input failed: (no connection could be established: {why})".
std::expected<std::unique_ptr<InputBackend>, std::string> open_x11_input(
    std::shared_ptr<Connection> connection);

}  // namespace zelvan::x11

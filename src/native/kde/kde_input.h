// Pointer and keys on KWin through its fake input: absolute motion in the compositor's layout,
// buttons, axis steps, and keys as the evdev codes of the seat's own keymap.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "native/desktop.h"
#include "native/kde/kwin_bus.h"
#include "native/wayland/wayland_connection.h"

namespace zelvan::kde {

std::expected<std::unique_ptr<InputBackend>, std::string> open_kde_input(
    std::shared_ptr<wayland::Connection> connection, std::shared_ptr<KWinBus> bus);

}  // namespace zelvan::kde

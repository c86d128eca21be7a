// The desktop of a KDE Plasma session on Wayland: outputs and the seat's keymap as a Wayland
// client sees them, input through KWin's fake input, screenshots and windows through KWin's
// D-Bus interfaces.
#pragma once

#include <memory>

#include "native/desktop.h"
#include "native/wayland/wayland_connection.h"

namespace zelvan::kde {

// Whether the session bus has KWin (org.kde.KWin), within a short wait.
bool kwin_on_session_bus();

std::unique_ptr<Desktop> make_kde_desktop(std::shared_ptr<wayland::Connection> connection);

}  // namespace zelvan::kde

// The monitors of the connected X screen, asked of RandR and Xinerama afresh on every call.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "native/x11/display_layout.h"
#include "native/x11/x11_session.h"

namespace zelvan::x11 {

// In root coordinates, as chosen by `choose_monitors`.
std::expected<std::vector<MonitorRect>, std::string> query_monitors(const Session& session);

// The root window's size: the setup's until a display change, then asked of the server once
// after each (RandR resizes the root; the setup keeps the size at connection time).
std::expected<void, std::string> update_root_size(const Session& session);

}  // namespace zelvan::x11

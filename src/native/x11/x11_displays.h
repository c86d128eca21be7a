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

}  // namespace zelvan::x11

// What one monitor of the root window shows, as a CapturedImage: MIT-SHM when the server
// can share memory with us, plain GetImage otherwise.
#pragma once

#include <expected>
#include <string>

#include "native/desktop.h"
#include "native/x11/display_layout.h"
#include "native/x11/x11_session.h"

namespace zelvan::x11 {

std::expected<CapturedImage, std::string> capture_area(const Session& session, const MonitorRect& area);

}  // namespace zelvan::x11

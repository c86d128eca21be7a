// Where System Settings grants each permission.
#pragma once

#include <string_view>

#include "native/permissions.h"

namespace zelvan::macos {

// The deep link that opens the Privacy & Security pane of `permission`.
std::string_view settings_url(Permission permission);

}  // namespace zelvan::macos

// The desktop of the system this binary was built for (X11 on Linux, macOS on Apple).
#pragma once

#include <memory>

#include "native/desktop.h"

namespace zelvan {

std::unique_ptr<Desktop> make_platform_desktop();

}  // namespace zelvan

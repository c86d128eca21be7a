// The desktop of a Windows session, through Win32.
#pragma once

#include <memory>

#include "native/desktop.h"

namespace zelvan::windows {

std::unique_ptr<Desktop> make_windows_desktop();

}  // namespace zelvan::windows

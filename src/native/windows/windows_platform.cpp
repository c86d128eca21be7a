// The back end of a Windows build: there is only the one.
#include "native/platform.h"
#include "native/windows/windows_desktop.h"

namespace zelvan {

std::unique_ptr<Desktop> make_platform_desktop() { return windows::make_windows_desktop(); }

}  // namespace zelvan

#include "native/macos/system_settings.h"

namespace zelvan::macos {

std::string_view settings_url(Permission permission) {
  switch (permission) {
    case Permission::screen_recording:
      return "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    case Permission::accessibility:
      return "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
  }
  return {};
}

}  // namespace zelvan::macos

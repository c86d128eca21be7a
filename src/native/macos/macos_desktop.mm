// The macOS desktop: routes the Desktop interface to the services of this folder.
#include <CoreGraphics/CoreGraphics.h>

#include "native/macos/app_activation.h"
#include "native/macos/key_codes.h"
#include "native/macos/macos_services.h"
#include "native/macos/system_settings.h"
#include "native/platform.h"

namespace zelvan {
namespace {

class MacDesktop final : public Desktop {
 public:
  MacDesktop() {
    // A plain command-line process connects to the window server on its first display call;
    // ScreenCaptureKit asserts when that connection is missing, so make it now.
    (void)CGMainDisplayID();
  }

  std::string os_name() const override { return "macos"; }

  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    return macos::active_display_ids();
  }
  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    return macos::list_displays();
  }
  std::expected<CapturedImage, std::string> capture_display(std::uint32_t display_id) override {
    return macos::capture_display(display_id);
  }

  // The window list is always readable on macOS; at worst it is empty.
  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override {
    return macos::enumerate_windows();
  }
  std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) override {
    const std::string bundle_id = window.pid != 0 ? macos::bundle_identifier_of(window.pid) : std::string();
    return macos::activate_app(window, bundle_id, [](const std::vector<std::string>& argv) {
      return macos::run_program_quietly(argv);
    });
  }

  bool screen_recording_granted() override { return macos::screen_recording_granted(); }
  bool accessibility_granted() override { return macos::accessibility_granted(); }
  bool request_screen_recording() override { return macos::request_screen_recording(); }
  bool request_accessibility() override { return macos::request_accessibility(); }
  bool screen_recording_pending_restart() override { return macos::screen_recording_pending_restart(); }
  std::string settings_url(Permission permission) const override {
    return std::string(macos::settings_url(permission));
  }

  std::expected<void, std::string> key_exists(NamedKey key) const override { return macos::key_exists(key); }

  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override {
    return macos::open_input();
  }
};

}  // namespace

std::unique_ptr<Desktop> make_platform_desktop() { return std::make_unique<MacDesktop>(); }

}  // namespace zelvan

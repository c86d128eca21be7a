// The desktop of a Windows session. Display ids are positions in EnumDisplayMonitors's list;
// geometry is in physical pixels of the virtual desktop, whose origin is the primary
// monitor's top-left corner.
#include "native/windows/windows_desktop.h"

#include "native/windows/duplication_capture.h"
#include "native/windows/gdi_capture.h"
#include "native/windows/win32_displays.h"
#include "native/windows/win32_input.h"
#include "native/windows/win32_processes.h"
#include "native/windows/win32_windows.h"

namespace zelvan::windows {
namespace {

class WindowsDesktop final : public Desktop {
 public:
  WindowsDesktop() { become_dpi_aware(); }

  std::string os_name() const override { return "windows"; }

  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    std::vector<std::uint32_t> ids;
    const std::size_t count = std::min<std::size_t>(read_monitors().size(), kMaxDisplays);
    for (std::size_t i = 0; i < count; ++i) ids.push_back(static_cast<std::uint32_t>(i));
    return ids;
  }

  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    return layout_displays(read_monitors());
  }

  std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) override {
    const std::vector<MonitorFacts> monitors = read_monitors();
    if (id >= monitors.size() || id >= kMaxDisplays) {
      return std::unexpected("display " + std::to_string(id) + " is not attached");
    }
    // The GPU's copy where the system offers one, GDI's otherwise.
    if (auto duplicated = duplication_.capture(monitors[id].bounds)) return std::move(*duplicated);
    return gdi_.capture(monitors[id].bounds);
  }

  void release_capture_memory() override {
    duplication_.release();
    gdi_.release();
  }

  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override { return list_windows(); }

  std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) override {
    if (!activate_window(window_of_id(window.id))) return std::unexpected("could not bring the app to the front");
    return {};
  }

  // Windows asks no one's leave to capture the screen or post input. What it does refuse is
  // input to a window of a higher integrity level, which it drops without a word: the window
  // in front is asked, so that the report says so and input is not claimed to arrive.
  bool screen_recording_granted() override { return true; }
  bool accessibility_granted() override { return permission_shortfall(Permission::accessibility).empty(); }
  bool request_screen_recording() override { return true; }
  bool request_accessibility() override { return accessibility_granted(); }

  std::string permission_shortfall(Permission permission) override {
    if (permission != Permission::accessibility) return {};
    return blocked_input(GetForegroundWindow()).value_or("");
  }

  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override { return open_win32_input(); }

 private:
  DuplicationCapturer duplication_;
  GdiCapturer gdi_;
};

}  // namespace

std::unique_ptr<Desktop> make_windows_desktop() { return std::make_unique<WindowsDesktop>(); }

}  // namespace zelvan::windows

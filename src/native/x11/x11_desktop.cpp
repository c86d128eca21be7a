#include "native/platform.h"

namespace zelvan {
namespace {

// Placeholder until the XCB back end lands: every operation reports that it is missing.
class UnavailableDesktop final : public Desktop {
 public:
  std::string os_name() const override { return "linux"; }
  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    return std::unexpected("no display back end in this build");
  }
  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    return std::unexpected("cannot list displays: no display back end in this build");
  }
  std::expected<CapturedImage, std::string> capture_display(std::uint32_t) override {
    return std::unexpected("no display back end in this build");
  }
  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override {
    return std::unexpected("cannot list windows: no window back end in this build");
  }
  std::expected<void, std::string> bring_app_to_front(const WindowRecord&) override {
    return std::unexpected("could not bring the app to the front");
  }
  bool screen_recording_granted() override { return true; }
  bool accessibility_granted() override { return true; }
  bool request_screen_recording() override { return true; }
  bool request_accessibility() override { return true; }
  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override {
    return std::unexpected("simulating input failed: (no input back end in this build)");
  }
};

}  // namespace

std::unique_ptr<Desktop> make_platform_desktop() { return std::make_unique<UnavailableDesktop>(); }

}  // namespace zelvan

// The desktop of an X11 session. Display ids are positions in the monitor list, which is
// the order the X server reports its RandR monitors (or Xinerama heads) in; geometry is in
// global points, i.e. root pixels measured from the primary monitor's top-left corner.
#include <memory>

#include "native/linux/shared/display_generation.h"
#include "native/x11/x11_desktop.h"
#include "native/x11/x11_capture.h"
#include "native/x11/x11_connection.h"
#include "native/x11/x11_displays.h"
#include "native/x11/x11_input.h"
#include "native/x11/x11_windows.h"

namespace zelvan {
namespace {

class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(std::chrono::seconds answer_limit)
      : connection_(std::make_shared<x11::Connection>(answer_limit)) {}

  std::string os_name() const override { return "linux"; }

  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    auto monitors = current_monitors();
    if (!monitors) return std::unexpected(monitors.error());
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < monitors->size(); ++i) ids.push_back(static_cast<std::uint32_t>(i));
    return ids;
  }

  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    auto monitors = current_monitors();
    if (!monitors) return std::unexpected("cannot list displays: " + monitors.error());
    return x11::layout_displays(*monitors);
  }

  // From the events that arrived, read without waiting (even on a server that fell silent) and
  // without connecting: the request that needs a server connects, and fails as it always did.
  std::optional<std::uint64_t> display_generation() override {
    return displays_.through(
        *connection_, [](x11::Session& session) { x11::read_events(session); },
        [](const x11::Session& session) { return xcb_connection_has_error(session.conn) != 0; },
        [](const x11::Session& session) { return session.display_changes; });
  }

  std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) override {
    auto session = connection_->session();
    if (!session) return std::unexpected(session.error());
    auto monitors = monitors_of(**session);
    if (!monitors) return std::unexpected(monitors.error());
    if (id >= monitors->size()) {
      return std::unexpected("display " + std::to_string(id) + " is not attached to X display " +
                             (*session)->display_name);
    }
    return capturer_.capture(**session, (*monitors)[id].bounds);
  }

  void release_capture_memory() override { capturer_.release(connection_->current()); }

  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override {
    auto session = connection_->session();
    if (!session) return std::unexpected("cannot list windows: " + session.error());
    auto monitors = monitors_of(**session);
    if (!monitors) return std::unexpected("cannot list windows: " + monitors.error());
    const auto scan = x11::scan_windows(**session, *monitors);
    // Windows that failed to read were skipped; a server that went away meanwhile is a failure.
    if (auto alive = x11::check_connection(**session); !alive) {
      return std::unexpected("cannot list windows: " + alive.error());
    }
    return build_window_records(scan.entries, scan.context);
  }

  std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) override {
    auto session = connection_->session();
    if (!session || !x11::activate_window(**session, window.id)) {
      return std::unexpected("could not bring the app to the front");
    }
    return {};
  }

  // X has no privacy permissions: any client may capture the screen and post input.
  bool screen_recording_granted() override { return true; }
  bool accessibility_granted() override { return true; }
  bool request_screen_recording() override { return true; }
  bool request_accessibility() override { return true; }

  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override {
    return x11::open_x11_input(connection_);
  }

 private:
  static std::expected<std::vector<x11::MonitorRect>, std::string> monitors_of(const x11::Session& session) {
    auto monitors = x11::query_monitors(session);
    if (monitors && monitors->size() > kMaxDisplays) monitors->resize(kMaxDisplays);
    return monitors;
  }

  std::expected<std::vector<x11::MonitorRect>, std::string> current_monitors() {
    auto session = connection_->session();
    if (!session) return std::unexpected(session.error());
    return monitors_of(**session);
  }

  std::shared_ptr<x11::Connection> connection_;
  linux_shared::DisplayGeneration displays_;
  // Declared after the connection, so that it is released while the connection is still there.
  x11::Capturer capturer_;
};

}  // namespace

std::unique_ptr<Desktop> x11::make_x11_desktop() { return make_x11_desktop(x11::kAnswerLimit); }

std::unique_ptr<Desktop> x11::make_x11_desktop(std::chrono::seconds answer_limit) {
  return std::make_unique<X11Desktop>(answer_limit);
}

}  // namespace zelvan

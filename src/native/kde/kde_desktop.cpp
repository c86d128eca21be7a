// Display ids are positions in the output list as layout_displays keeps it; geometry is in
// global points measured from the primary output's top-left, as on wlroots compositors.
#include "native/kde/kde_desktop.h"

#include <algorithm>
#include <map>
#include <string>

#include "native/kde/fake_input.h"
#include "native/kde/kde_input.h"
#include "native/kde/kwin_bus.h"
#include "native/kde/kwin_scripts.h"
#include "native/linux/shared/display_generation.h"
#include "native/wayland/output_layout.h"

namespace zelvan::kde {
namespace {

class KdeDesktop final : public Desktop {
 public:
  explicit KdeDesktop(std::shared_ptr<wayland::Connection> connection)
      : connection_(std::move(connection)), bus_(std::make_shared<KWinBus>()) {}

  std::string os_name() const override { return "linux"; }

  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    auto session = connection_->session();
    if (!session) return std::unexpected(session.error());
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < wayland::displayed_outputs((*session)->output_records()).size(); ++i) {
      ids.push_back(static_cast<std::uint32_t>(i));
    }
    return ids;
  }

  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    auto session = fresh_session();
    if (!session) return std::unexpected("cannot list displays: " + session.error());
    return wayland::layout_displays((*session)->output_records());
  }

  std::optional<std::uint64_t> display_generation() override {
    return displays_.through(
        *connection_, [](wayland::Session& session) { session.poll_events(); },
        [](const wayland::Session& session) { return session.broken(); },
        [](const wayland::Session& session) { return session.output_changes(); });
  }

  std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) override {
    auto session = connection_->session();
    if (!session) return std::unexpected(session.error());
    const auto records = (*session)->output_records();
    const auto shown = wayland::displayed_outputs(records);
    if (id >= shown.size()) {
      return std::unexpected("display " + std::to_string(id) + " is not attached to Wayland display " +
                             (*session)->display_name());
    }
    return bus_->capture_screen(records[shown[id]].name);
  }

  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override {
    auto windows = kwin_windows(
        [](std::string_view reply_to, std::string_view tag) { return window_list_script(reply_to, tag); });
    if (!windows) return std::unexpected("cannot list windows: " + windows.error());
    return records_of(*windows);
  }

  std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) override {
    const auto uuid = uuid_of(window.id);
    if (!uuid) return std::unexpected("could not bring the app to the front");
    auto windows = kwin_windows([&](std::string_view reply_to, std::string_view tag) {
      return activation_script(reply_to, tag, *uuid);
    });
    // The answer is read after the activation: it tells whether KWin gave the window the focus.
    if (!windows || std::ranges::none_of(*windows, [&](const KWinWindow& w) { return w.uuid == *uuid && w.active; })) {
      return std::unexpected("could not bring the app to the front");
    }
    return {};
  }

  // KWin grants by executable path: the report says which grant is missing, and how to add
  // it. Only a capture tells whether screenshots are granted (KWin refuses one at once, before
  // any image): the answer of the latest is kept while it was a grant.
  bool screen_recording_granted() override { return screenshot_refusal().empty(); }
  bool accessibility_granted() override { return permission_shortfall(Permission::accessibility).empty(); }
  bool request_screen_recording() override { return screen_recording_granted(); }
  bool request_accessibility() override { return accessibility_granted(); }

  std::string permission_shortfall(Permission permission) override {
    if (permission == Permission::screen_recording) return screenshot_refusal();
    auto session = connection_->session();
    if (!session) return session.error();
    return offers_fake_input(**session) ? "" : fake_input_grant_text((*session)->display_name());
  }

  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override {
    return open_kde_input(connection_, bus_);
  }

 private:
  std::expected<wayland::Session*, std::string> fresh_session() {
    auto session = connection_->session();
    if (!session) return session;
    if (auto answered = (*session)->roundtrip(); !answered) return std::unexpected(answered.error());
    return session;
  }

  // Why screenshots are refused, found with a capture unless the latest one succeeded.
  std::string screenshot_refusal() {
    if (bus_->screenshots_granted() == true) return "";
    auto session = connection_->session();
    if (!session) return session.error();
    const auto records = (*session)->output_records();
    const auto shown = wayland::displayed_outputs(records);
    if (shown.empty()) return "";
    auto image = bus_->capture_screen(records[shown.front()].name);
    return image ? "" : image.error();
  }

  template <typename Script>
  std::expected<std::vector<KWinWindow>, std::string> kwin_windows(Script&& script) {
    const std::string tag = std::to_string(++requests_);
    auto answer = bus_->run_script([&](std::string_view reply_to) { return script(reply_to, tag); });
    if (!answer) return std::unexpected(answer.error());
    return read_window_answer(*answer, tag);
  }

  // Front-most first, in global points.
  std::vector<WindowRecord> records_of(const std::vector<KWinWindow>& windows) {
    Point origin;
    if (auto session = connection_->session()) {
      const auto records = (*session)->output_records();
      if (auto primary = wayland::primary_output(records)) origin = records[*primary].logical.origin();
    }
    std::vector<WindowRecord> out;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      auto [entry, added] = ids_.try_emplace(it->uuid, next_id_);
      if (added) ++next_id_;
      out.push_back({it->resource_class, it->caption, entry->second, it->pid,
                     Rect{it->frame.x - origin.x, it->frame.y - origin.y, it->frame.width, it->frame.height},
                     it->minimized, it->active});
    }
    return out;
  }

  std::optional<std::string> uuid_of(std::uint32_t id) const {
    for (const auto& [uuid, known] : ids_) {
      if (known == id) return uuid;
    }
    return std::nullopt;
  }

  std::shared_ptr<wayland::Connection> connection_;
  std::shared_ptr<KWinBus> bus_;
  linux_shared::DisplayGeneration displays_;
  std::map<std::string, std::uint32_t> ids_;  // KWin's window uuids, numbered as we met them
  std::uint32_t next_id_ = 1;
  std::uint64_t requests_ = 0;
};

}  // namespace

bool kwin_on_session_bus() { return KWinBus().kwin_running(); }

std::unique_ptr<Desktop> make_kde_desktop(std::shared_ptr<wayland::Connection> connection) {
  return std::make_unique<KdeDesktop>(std::move(connection));
}

}  // namespace zelvan::kde

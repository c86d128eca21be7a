// The desktop of a wlroots compositor. Display ids are positions in the output list, in the
// order the compositor announced its outputs; geometry is in global points, i.e. layout
// coordinates measured from the primary output's top-left corner (see output_layout.h).
#include "native/wayland/wayland_desktop.h"

#include <chrono>

#include "native/linux/shared/display_generation.h"
#include "native/wayland/compositor_support.h"
#include "native/wayland/protocols/wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "native/wayland/sway_ipc.h"
#include "native/wayland/wayland_capture.h"
#include "native/wayland/wayland_input.h"
#include "native/wayland/window_list.h"

namespace zelvan::wayland {
namespace {

using namespace std::chrono_literals;

// How long the compositor gets to act on an activation request.
constexpr auto kActivationLimit = 1000ms;

std::vector<ToplevelInfo> toplevels_of(const Session& session) {
  std::vector<ToplevelInfo> infos;
  for (const auto& t : session.toplevels()) {
    infos.push_back({t->id, t->title, t->app_id, t->activated, t->minimized, t->activated_at});
  }
  return infos;
}

// sway's views, where SWAYSOCK names a sway that answers; absent otherwise.
std::optional<std::vector<SwayView>> sway_views() {
  const auto socket = sway_socket_path();
  if (!socket) return std::nullopt;
  auto reply = sway_request(*socket, kSwayGetTree, "");
  if (!reply) return std::nullopt;
  auto views = read_sway_tree(*reply);
  if (!views) return std::nullopt;
  return std::move(*views);
}

class WaylandDesktop final : public Desktop {
 public:
  explicit WaylandDesktop(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

  std::string os_name() const override { return "linux"; }

  // A screenshot lists the displays first, with a round trip; the ids and the capture that
  // follow in the same request take the outputs as that left them, plus any events since.
  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    auto session = connection_->session();
    if (!session) return std::unexpected(session.error());
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < displayed_outputs((*session)->output_records()).size(); ++i) {
      ids.push_back(static_cast<std::uint32_t>(i));
    }
    return ids;
  }

  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    auto session = fresh_session();
    if (!session) return std::unexpected("cannot list displays: " + session.error());
    return layout_displays((*session)->output_records());
  }

  // From the output events that arrived, read without waiting and without connecting: the
  // request that needs a compositor connects, and fails as it always did.
  std::optional<std::uint64_t> display_generation() override {
    return displays_.through(
        *connection_, [](Session& session) { session.poll_events(); },
        [](const Session& session) { return session.broken(); },
        [](const Session& session) { return session.output_changes(); });
  }

  std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) override {
    auto session = connection_->session();
    if (!session) return std::unexpected(session.error());
    const auto shown = displayed_outputs((*session)->output_records());
    if (id >= shown.size()) {
      return std::unexpected("display " + std::to_string(id) + " is not attached to Wayland display " +
                             (*session)->display_name());
    }
    return capture_output(**session, *(*session)->outputs()[shown[id]]);
  }

  void release_capture_memory() override {
    if (Session* session = connection_->current()) release_capture_buffer(*session);
  }

  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override {
    auto session = fresh_session();
    if (!session) return std::unexpected("cannot list windows: " + session.error());
    if (auto lacking = shortfall(Need::windows, (*session)->display_name(), (*session)->interfaces());
        !lacking.empty()) {
      return std::unexpected("cannot list windows: " + lacking);
    }
    const auto scan = list_windows(toplevels_of(**session), sway_views(), (*session)->output_records());
    return build_window_records(scan.entries, scan.context);
  }

  std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) override {
    auto session = fresh_session();
    if (!session || (*session)->globals().seat == nullptr) {
      return std::unexpected("could not bring the app to the front");
    }
    const Toplevel* target = find_toplevel(**session, window.id);
    if (target == nullptr) return std::unexpected("could not bring the app to the front");
    zwlr_foreign_toplevel_handle_v1_activate(target->handle, (*session)->globals().seat);
    const std::uint32_t id = window.id;
    auto activated = (*session)->dispatch_until(
        [&] {
          const Toplevel* t = find_toplevel(**session, id);
          return t == nullptr || t->activated;
        },
        kActivationLimit);
    const Toplevel* now = find_toplevel(**session, id);
    if (!activated || now == nullptr || !now->activated) {
      return std::unexpected("could not bring the app to the front");
    }
    return {};
  }

  // Wayland has no privacy permissions for these protocols: what the compositor offers decides.
  bool screen_recording_granted() override { return permission_shortfall(Permission::screen_recording).empty(); }
  bool accessibility_granted() override { return permission_shortfall(Permission::accessibility).empty(); }
  bool request_screen_recording() override { return screen_recording_granted(); }
  bool request_accessibility() override { return accessibility_granted(); }

  std::string permission_shortfall(Permission permission) override {
    auto session = connection_->session();
    if (!session) return session.error();
    const Need need = permission == Permission::screen_recording ? Need::capture : Need::input;
    return shortfall(need, (*session)->display_name(), (*session)->interfaces());
  }

  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override {
    return open_wayland_input(connection_);
  }

 private:
  static const Toplevel* find_toplevel(const Session& session, std::uint32_t id) {
    for (const auto& t : session.toplevels()) {
      if (t->id == id) return t.get();
    }
    return nullptr;
  }

  // The session after a round trip, so outputs and toplevels are as the compositor has them now.
  std::expected<Session*, std::string> fresh_session() {
    auto session = connection_->session();
    if (!session) return session;
    if (auto answered = (*session)->roundtrip(); !answered) return std::unexpected(answered.error());
    return session;
  }

  std::shared_ptr<Connection> connection_;
  linux_shared::DisplayGeneration displays_;
};

}  // namespace

std::unique_ptr<Desktop> make_wayland_desktop(std::shared_ptr<Connection> connection) {
  return std::make_unique<WaylandDesktop>(std::move(connection));
}

}  // namespace zelvan::wayland

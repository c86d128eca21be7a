#include "native/linux/shared/xwayland_guard.h"

#include <algorithm>
#include <chrono>

namespace zelvan {
namespace {

// What works instead, with the desktops this build has back ends for.
std::string what_works(const WaylandSituation& situation) {
  constexpr const char* kWlroots =
      "Wayland compositors with the wlroots protocols (sway, Hyprland, river, Wayfire, labwc)";
  if (!situation.with_gnome_back_end && !situation.with_kde_back_end) {
    return std::string("GNOME and KDE Wayland sessions are not supported yet; an X11 session works, and so do ") +
           kWlroots;
  }
  std::string works = "An X11 session works, and so do ";
  if (situation.with_gnome_back_end) works += "GNOME on Wayland (mutter's remote-desktop and screen-cast services), ";
  if (situation.with_kde_back_end) works += "KDE Plasma on Wayland (KWin on the session bus), ";
  return works + "and " + kWlroots;
}

// How long a verdict serves the operations after it: a tool's calls come within milliseconds
// of each other, and an X display is not replaced that fast.
constexpr auto kVerdictLife = std::chrono::seconds(1);

class XwaylandGuard final : public Desktop {
 public:
  XwaylandGuard(std::unique_ptr<Desktop> x11, WaylandSituation situation, std::function<Clock::TimePoint()> now)
      : x11_(std::move(x11)), situation_(std::move(situation)), now_(std::move(now)) {}

  std::string os_name() const override { return x11_->os_name(); }

  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    if (auto refused = refusal()) return std::unexpected(*refused);
    return x11_->active_display_ids();
  }

  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    auto displays = x11_->list_displays();
    if (auto refused = refusal_for(displays)) return std::unexpected("cannot list displays: " + *refused);
    return displays;
  }

  std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) override {
    if (auto refused = refusal()) return std::unexpected(*refused);
    return x11_->capture_display(id);
  }

  // A refused display answers the operations themselves; its generation says what X11's does.
  std::optional<std::uint64_t> display_generation() override { return x11_->display_generation(); }

  // Giving back what captures keep is right whatever the verdict.
  void release_capture_memory() override { x11_->release_capture_memory(); }

  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override {
    if (auto refused = refusal()) return std::unexpected("cannot list windows: " + *refused);
    return x11_->enumerate_windows();
  }

  std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) override {
    if (auto refused = refusal()) return std::unexpected(*refused);
    return x11_->bring_app_to_front(window);
  }

  bool screen_recording_granted() override { return !refusal() && x11_->screen_recording_granted(); }
  bool accessibility_granted() override { return !refusal() && x11_->accessibility_granted(); }
  bool request_screen_recording() override { return !refusal() && x11_->request_screen_recording(); }
  bool request_accessibility() override { return !refusal() && x11_->request_accessibility(); }
  std::string permission_shortfall(Permission permission) override {
    if (auto refused = refusal()) return *refused;
    return x11_->permission_shortfall(permission);
  }

  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override {
    if (auto refused = refusal()) return std::unexpected(input_failure_text(*refused));
    return x11_->open_input();
  }

 private:
  // The X display may come, go or be replaced, so a verdict serves only briefly; every
  // display list, which the operations of most tools start with, gives a fresh one.
  std::optional<std::string> refusal() {
    if (verdict_ && now_() - verdict_->at < kVerdictLife) return verdict_->refusal;
    return refusal_for(x11_->list_displays());
  }

  std::optional<std::string> refusal_for(const std::expected<std::vector<DisplayInfo>, std::string>& displays) {
    std::optional<std::vector<std::string>> names;
    if (displays) {
      names.emplace();
      for (const DisplayInfo& d : *displays) names->push_back(d.name);
    }
    verdict_ = Verdict{now_(), xwayland_refusal(situation_, names)};
    return verdict_->refusal;
  }

  struct Verdict {
    Clock::TimePoint at;
    std::optional<std::string> refusal;
  };

  std::unique_ptr<Desktop> x11_;
  WaylandSituation situation_;
  std::function<Clock::TimePoint()> now_;
  std::optional<Verdict> verdict_;
};

}  // namespace

bool is_xwayland_output_name(std::string_view name) { return name.starts_with("XWAYLAND"); }

std::optional<std::string> xwayland_refusal(const WaylandSituation& situation,
                                            const std::optional<std::vector<std::string>>& x_outputs) {
  const bool xwayland = x_outputs && std::ranges::any_of(*x_outputs, is_xwayland_output_name);
  if (xwayland && situation.without_wayland_back_end) {
    return "X display " + situation.x_display + " is Xwayland inside a Wayland session, and through it " +
           "this server would see and drive only X windows; this build of the server has no Wayland back " +
           "end (ZELVAN_WAYLAND=OFF). An X11 session works.";
  }
  if (xwayland && situation.compositor_without_protocols) {
    return "X display " + situation.x_display + " is Xwayland inside a Wayland session (Wayland display " +
           situation.wayland_display + ") whose compositor offers none of the wlroots protocols, and " +
           "through Xwayland this server would see and drive only X windows. " + what_works(situation);
  }
  if (xwayland && !situation.wayland_failure.empty()) {
    return "X display " + situation.x_display + " is Xwayland inside a Wayland session, and through it " +
           "this server would see and drive only X windows; the session's compositor could not be reached (" +
           situation.wayland_failure + "). " + what_works(situation);
  }
  if (xwayland) {
    return "X display " + situation.x_display + " is Xwayland inside a Wayland session, and through it " +
           "this server would see and drive only X windows. Give the server the session's WAYLAND_DISPLAY " +
           "(and SWAYSOCK under sway) in its environment. " + what_works(situation);
  }
  if (!x_outputs && situation.compositor_without_protocols) {
    return "the compositor of Wayland display " + situation.wayland_display +
           " offers none of the wlroots protocols this server needs. " + what_works(situation);
  }
  return std::nullopt;
}

std::unique_ptr<Desktop> guard_against_xwayland(std::unique_ptr<Desktop> x11, WaylandSituation situation,
                                                std::function<Clock::TimePoint()> now) {
  return std::make_unique<XwaylandGuard>(std::move(x11), std::move(situation), std::move(now));
}

}  // namespace zelvan

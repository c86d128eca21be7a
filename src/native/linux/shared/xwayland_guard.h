// The X11 back end inside a Wayland session: through Xwayland an X client sees and drives
// only X windows, so the tools refuse with a text that names the situation instead of
// reporting black screenshots, half window lists and lost typing as success.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/clock.h"
#include "native/desktop.h"

namespace zelvan {

// What the start-up knew of a Wayland session around the X display.
struct WaylandSituation {
  std::string x_display;        // DISPLAY, for the texts
  std::string wayland_display;  // WAYLAND_DISPLAY; "" when not set
  // The compositor answered and offers none of the wlroots protocols (GNOME, KDE, weston).
  bool compositor_without_protocols = false;
  // Why the compositor WAYLAND_DISPLAY names could not be reached; "" when it was, or none is named.
  std::string wayland_failure;
  // The server was built without its Wayland back end, so the compositor was not asked.
  bool without_wayland_back_end = false;
  // The GNOME and KDE back ends this build has, for the texts that say what works instead.
  bool with_gnome_back_end = false;
  bool with_kde_back_end = false;
};

// Xwayland names its RandR outputs "XWAYLAND0", "XWAYLAND1" and so on.
bool is_xwayland_output_name(std::string_view name);

// Why the tools refuse, given the X display's output names (absent when no X display could
// be reached); absent when the X display is an X session of its own.
std::optional<std::string> xwayland_refusal(const WaylandSituation& situation,
                                            const std::optional<std::vector<std::string>>& x_outputs);

// `x11` wrapped so that every tool that would act on or see only Xwayland fails with the
// refusal, and the permissions report says so; an X session of its own passes through. The
// display list decides: each list_displays judges afresh, and the other operations reuse a
// verdict younger than a second by `now` (a screenshot asks the X server once, not four times).
std::unique_ptr<Desktop> guard_against_xwayland(std::unique_ptr<Desktop> x11, WaylandSituation situation,
                                                std::function<Clock::TimePoint()> now = [] {
                                                  return std::chrono::steady_clock::now();
                                                });

}  // namespace zelvan

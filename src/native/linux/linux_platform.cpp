// The back end of a Linux desktop, chosen once at start: a Wayland session whose compositor
// offers the wlroots protocols gets the Wayland back end, a GNOME one (mutter's remote-desktop
// and screen-cast services on the session bus) the GNOME back end, one with KWin on the session
// bus the KDE back end (CMake's ZELVAN_GNOME, ZELVAN_KDE); anything else the X11 back end,
// which refuses to pretend inside a Wayland session (see xwayland_guard.h). A build with one
// back end only (CMake's ZELVAN_X11 and ZELVAN_WAYLAND) serves every session with that one.
#include <cstdlib>
#include <memory>

#include "native/platform.h"

#if ZELVAN_WITH_X11
#include "native/linux/shared/xwayland_guard.h"
#include "native/x11/x11_desktop.h"
#endif
#if ZELVAN_WITH_WAYLAND
#include "native/wayland/compositor_support.h"
#include "native/wayland/wayland_connection.h"
#include "native/wayland/wayland_desktop.h"
#endif
#if ZELVAN_WITH_GNOME
#include "native/gnome/gnome_connection.h"
#include "native/gnome/gnome_desktop.h"
#endif
#if ZELVAN_WITH_KDE
#include "native/kde/kde_desktop.h"
#endif

namespace zelvan {
namespace {

#if ZELVAN_WITH_X11
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
#endif

#if ZELVAN_WITH_WAYLAND
// The KDE back end for a compositor that answered without the wlroots protocols while KWin is
// on the session bus; none otherwise.
std::unique_ptr<Desktop> usable_kde_desktop([[maybe_unused]] std::shared_ptr<wayland::Connection>& connection) {
#if ZELVAN_WITH_KDE
  if (kde::kwin_on_session_bus()) return kde::make_kde_desktop(std::move(connection));
#endif
  return nullptr;
}
#endif

#if ZELVAN_WITH_X11 && ZELVAN_WITH_WAYLAND
// The Wayland back end when WAYLAND_DISPLAY names a compositor with the wlroots protocols;
// otherwise none, and `situation` says what the compositor answered, for the Xwayland guard.
std::unique_ptr<Desktop> usable_wayland_desktop(WaylandSituation& situation) {
  if (situation.wayland_display.empty()) return nullptr;
  auto connection = std::make_shared<wayland::Connection>();
  auto session = connection->session();
  if (session && wayland::offers_wlroots_protocols((*session)->interfaces())) {
    return wayland::make_wayland_desktop(std::move(connection));
  }
  // GNOME and KDE are told by their services on the session bus, also when the compositor was
  // too busy to answer in time: a slow start must not leave the process on the wrong back end.
#if ZELVAN_WITH_GNOME
  if (gnome::gnome_services_on_session_bus()) return gnome::make_gnome_desktop();
#endif
  if (auto kde = usable_kde_desktop(connection)) return kde;
  situation.compositor_without_protocols = session.has_value();
  if (!session) situation.wayland_failure = session.error();
  // A compositor that is down at start, with no X display named either, is waited for: the
  // Wayland back end reconnects once it is back.
  if (!session && situation.x_display.empty()) return wayland::make_wayland_desktop(std::move(connection));
  return nullptr;
}
#endif

}  // namespace

std::unique_ptr<Desktop> make_platform_desktop() {
#if ZELVAN_WITH_X11
  WaylandSituation situation{environment("DISPLAY"), environment("WAYLAND_DISPLAY"), false, ""};
  situation.with_gnome_back_end = ZELVAN_WITH_GNOME;
  situation.with_kde_back_end = ZELVAN_WITH_KDE;
#if ZELVAN_WITH_WAYLAND
  if (auto wayland = usable_wayland_desktop(situation)) return wayland;
#else
  situation.without_wayland_back_end = true;
#endif
  return guard_against_xwayland(x11::make_x11_desktop(), std::move(situation));
#else
  // Connected at start, as with both back ends, so that the seat has the virtual pointer and
  // keyboard before clients bind it. An X session is then one without a compositor: the tools
  // fail as while a compositor is down ("cannot connect to Wayland display wayland-0").
  auto connection = std::make_shared<wayland::Connection>();
  auto session = connection->session();
  if (session && !wayland::offers_wlroots_protocols((*session)->interfaces())) {
    if (auto kde = usable_kde_desktop(connection)) return kde;
  }
  return wayland::make_wayland_desktop(std::move(connection));
#endif
}

}  // namespace zelvan

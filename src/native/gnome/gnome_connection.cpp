#include "native/gnome/gnome_connection.h"

#include "native/wayland/wayland_connection.h"

namespace zelvan::gnome {
namespace {

using namespace std::chrono_literals;

// Whether a signal ends the session: mutter's services changing owner, our session closed,
// the monitors changed.
std::string ending_of(const dbus::Message& m, const std::string& session_path) {
  if (m.member == "NameOwnerChanged" && m.interface == "org.freedesktop.DBus") return "GNOME Shell restarted";
  if (m.member == "Closed" && m.path == session_path) return "mutter closed the remote desktop session";
  if (m.member == "MonitorsChanged") return "the monitors changed";
  return {};
}

}  // namespace

std::expected<std::unique_ptr<Session>, std::string> GnomeLink::connect() {
  auto s = std::make_unique<Session>();
  auto bus = dbus::Connection::open_session(kMutterLimit);
  if (!bus) return std::unexpected("cannot connect to the session bus: " + bus.error());
  s->bus = std::move(*bus);
  for (const char* service : {kRemoteDesktopService, kScreenCastService, kDisplayConfigService}) {
    auto owned = has_owner(*s->bus, service);
    if (!owned) return std::unexpected(owned.error());
    if (!*owned) {
      return std::unexpected(std::string("mutter's service ") + service +
                             " is not on the session bus (is GNOME Shell running?)");
    }
  }
  if (auto watched = watch_mutter(*s->bus); !watched) return std::unexpected(watched.error());
  auto monitors = current_monitors(*s->bus);
  if (!monitors) return std::unexpected(monitors.error());
  s->monitors = std::move(*monitors);
  // A headless seat has a keyboard only once the session's virtual devices exist.
  auto remote = RemoteSession::start(*s->bus, s->monitors);
  if (!remote) return std::unexpected(remote.error());
  s->remote = std::move(*remote);
  auto keymap = SeatKeymap::open(wayland::target_display_name(), kMutterLimit);
  if (!keymap) return std::unexpected(keymap.error());
  s->keymap = std::move(*keymap);
  s->frames.resize(s->monitors.size());
  return s;
}

std::expected<void, std::string> GnomeLink::refresh(Session& s) {
  if (auto polled = s.bus->poll(); !polled) {
    s.ended = polled.error();
    return std::unexpected(s.ended);
  }
  auto& signals = s.bus->signals();
  for (auto it = signals.begin(); it != signals.end();) {
    if (std::string why = ending_of(it->message, s.remote->session_path()); !why.empty()) {
      if (s.ended.empty()) s.ended = std::move(why);
      it = signals.erase(it);
    } else if (it->message.member == "PipeWireStreamAdded") {
      ++it;  // for the screenshot that waits for it
    } else {
      it = signals.erase(it);
    }
  }
  if (auto read = s.keymap->refresh(); !read && s.ended.empty()) s.ended = read.error();
  return {};
}

std::expected<void, std::string> GnomeLink::fault(const Session& s) const {
  if (!s.ended.empty()) return std::unexpected(s.ended);
  return {};
}

bool gnome_services_on_session_bus() {
  auto bus = dbus::Connection::open_session(1000ms);
  if (!bus) return false;
  for (const char* service : {kRemoteDesktopService, kScreenCastService}) {
    auto owned = has_owner(**bus, service);
    if (!owned || !*owned) return false;
  }
  return true;
}

}  // namespace zelvan::gnome

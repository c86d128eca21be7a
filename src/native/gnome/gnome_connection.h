// The process's link to GNOME: the session bus with mutter's remote-desktop session and screen
// casts, the seat's keymap over Wayland, and the PipeWire streams of the screenshots. Made on
// first use and again once GNOME Shell restarted (its services changed owner, the Wayland
// socket closed) or the monitors changed, whose streams are per monitor.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "native/gnome/monitor_layout.h"
#include "native/gnome/mutter_services.h"
#include "native/gnome/seat_keymap.h"
#include "native/linux/dbus/dbus_connection.h"
#include "native/linux/pipewire/frame_stream.h"
#include "native/linux/shared/reconnecting_connection.h"

namespace zelvan::gnome {

struct Session {
  std::uint64_t generation = 0;
  // Declared first, so it goes last: the members below talk through it as they end.
  std::unique_ptr<dbus::Connection> bus;
  std::unique_ptr<SeatKeymap> keymap;
  std::vector<Monitor> monitors;
  std::unique_ptr<RemoteSession> remote;
  // Per monitor, made by the first screenshot of it and dropped after the idle period.
  std::vector<std::shared_ptr<pipewire::FrameStream>> frames;
  // Why the session is over; empty while it serves.
  std::string ended;
};

class GnomeLink {
 public:
  using Session = gnome::Session;

  // Fails naming what is missing: the session bus, mutter's services, the Wayland display.
  std::expected<std::unique_ptr<Session>, std::string> connect();
  // Reads the signals and keymap events that arrived.
  std::expected<void, std::string> refresh(Session& session);
  bool broken(const Session& session) const { return !session.ended.empty(); }
  std::expected<void, std::string> fault(const Session& session) const;
};

using Connection = linux_shared::ReconnectingConnection<GnomeLink>;

// Whether the session bus has mutter's remote-desktop and screen-cast services: a GNOME
// session this back end serves.
bool gnome_services_on_session_bus();

}  // namespace zelvan::gnome

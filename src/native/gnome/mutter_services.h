// mutter's services on the session bus as this back end uses them: which are there, the
// monitors, and one remote-desktop session with a screen cast of every monitor, whose streams
// carry the absolute pointer motion and the screenshots. Interfaces as mutter 43 has them;
// later versions keep them.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/gnome/monitor_layout.h"
#include "native/linux/dbus/dbus_connection.h"

namespace zelvan::gnome {

inline constexpr char kRemoteDesktopService[] = "org.gnome.Mutter.RemoteDesktop";
inline constexpr char kScreenCastService[] = "org.gnome.Mutter.ScreenCast";
inline constexpr char kDisplayConfigService[] = "org.gnome.Mutter.DisplayConfig";

// How long mutter gets to answer a call.
inline constexpr std::chrono::milliseconds kMutterLimit{3000};

// Whether `name` has an owner on the bus.
std::expected<bool, std::string> has_owner(dbus::Connection& bus, std::string_view name);

// The monitors as DisplayConfig reports them now.
std::expected<std::vector<Monitor>, std::string> current_monitors(dbus::Connection& bus);

// Routes here the signals that tell a session it is over: mutter's services changing owner
// (the compositor restarted), a session closed, the monitors changed.
std::expected<void, std::string> watch_mutter(dbus::Connection& bus);

class RemoteSession {
 public:
  // A remote-desktop session and its screen cast with one stream per monitor, started.
  static std::expected<std::unique_ptr<RemoteSession>, std::string> start(dbus::Connection& bus,
                                                                          const std::vector<Monitor>& monitors);
  RemoteSession(const RemoteSession&) = delete;
  RemoteSession& operator=(const RemoteSession&) = delete;
  // Stops the session, which ends its streams.
  ~RemoteSession();

  // The PipeWire node of monitor `index`'s stream, once mutter announced it.
  std::expected<std::uint32_t, std::string> node_of(std::size_t index, std::chrono::milliseconds limit);

  // Absolute motion to (x, y) in monitor `index`'s own coordinates.
  std::expected<void, std::string> move_to(std::size_t index, double x, double y);
  std::expected<void, std::string> button(std::int32_t evdev_button, bool down);
  std::expected<void, std::string> scroll_steps(std::uint32_t axis, std::int32_t steps);
  std::expected<void, std::string> key(std::uint32_t evdev_code, bool down);
  // A round trip through mutter's main thread (a property of the session, which it answers
  // there), which a starved main thread makes slow.
  std::expected<void, std::string> main_thread_round_trip();

  const std::string& session_path() const { return remote_path_; }

 private:
  explicit RemoteSession(dbus::Connection& bus) : bus_(bus) {}
  std::expected<void, std::string> notify(std::string_view member, std::vector<dbus::Value> arguments);

  dbus::Connection& bus_;
  std::string remote_path_;
  std::string cast_path_;
  std::vector<std::string> stream_paths_;
  std::vector<std::optional<std::uint32_t>> nodes_;
};

}  // namespace zelvan::gnome

#include "native/gnome/mutter_services.h"

namespace zelvan::gnome {
namespace {

using dbus::Value;

constexpr char kRemoteSessionInterface[] = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr char kCastSessionInterface[] = "org.gnome.Mutter.ScreenCast.Session";
constexpr char kStreamInterface[] = "org.gnome.Mutter.ScreenCast.Stream";
constexpr char kBus[] = "org.freedesktop.DBus";

// Screen casts without the pointer drawn in, as the other back ends' screenshots.
constexpr std::uint32_t kCursorHidden = 0;

std::expected<std::string, std::string> path_reply(const std::expected<dbus::Received, std::string>& reply) {
  if (!reply) return std::unexpected(reply.error());
  if (reply->message.body.size() != 1 || reply->message.body[0].code() != 'o') {
    return std::unexpected("mutter answered with no object path");
  }
  return reply->message.body[0].as_string();
}

}  // namespace

std::expected<bool, std::string> has_owner(dbus::Connection& bus, std::string_view name) {
  auto reply = bus.call({kBus, "/org/freedesktop/DBus", kBus, "NameHasOwner", {Value::string(name)}}, kMutterLimit);
  if (!reply) return std::unexpected(reply.error());
  return !reply->message.body.empty() && reply->message.body[0].as_bool();
}

std::expected<std::vector<Monitor>, std::string> current_monitors(dbus::Connection& bus) {
  auto reply = bus.call({kDisplayConfigService, "/org/gnome/Mutter/DisplayConfig", kDisplayConfigService,
                         "GetCurrentState", {}},
                        kMutterLimit);
  if (!reply) return std::unexpected(reply.error());
  return monitors_of_state(reply->message.body);
}

std::expected<void, std::string> watch_mutter(dbus::Connection& bus) {
  for (const std::string& rule : {
           std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
               kRemoteDesktopService + "'",
           std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
               kScreenCastService + "'",
           std::string("type='signal',interface='") + kRemoteSessionInterface + "',member='Closed'",
           std::string("type='signal',interface='") + kStreamInterface + "'",
           std::string("type='signal',interface='") + kDisplayConfigService + "',member='MonitorsChanged'"}) {
    if (auto added = bus.add_match(rule, kMutterLimit); !added) return added;
  }
  return {};
}

std::expected<std::unique_ptr<RemoteSession>, std::string> RemoteSession::start(dbus::Connection& bus,
                                                                                const std::vector<Monitor>& monitors) {
  std::unique_ptr<RemoteSession> s(new RemoteSession(bus));
  auto remote = path_reply(bus.call(
      {kRemoteDesktopService, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktopService, "CreateSession", {}},
      kMutterLimit));
  if (!remote) return std::unexpected("mutter's remote desktop refused a session: " + remote.error());
  s->remote_path_ = *remote;
  auto id = bus.call({kRemoteDesktopService, s->remote_path_, "org.freedesktop.DBus.Properties", "Get",
                      {Value::string(kRemoteSessionInterface), Value::string("SessionId")}},
                     kMutterLimit);
  if (!id) return std::unexpected(id.error());
  if (id->message.body.empty() || id->message.body[0].code() != 'v' || id->message.body[0].inner().code() != 's') {
    return std::unexpected("mutter's remote desktop session has no id");
  }
  auto cast = path_reply(bus.call({kScreenCastService, "/org/gnome/Mutter/ScreenCast", kScreenCastService,
                                   "CreateSession",
                                   {Value::options({{"remote-desktop-session-id", id->message.body[0].inner()}})}},
                                  kMutterLimit));
  if (!cast) return std::unexpected("mutter's screen cast refused a session: " + cast.error());
  s->cast_path_ = *cast;
  for (const Monitor& m : monitors) {
    auto stream = path_reply(bus.call({kScreenCastService, s->cast_path_, kCastSessionInterface, "RecordMonitor",
                                       {Value::string(m.connector),
                                        Value::options({{"cursor-mode", Value::uint32(kCursorHidden)}})}},
                                      kMutterLimit));
    if (!stream) return std::unexpected("mutter's screen cast refused monitor " + m.connector + ": " + stream.error());
    s->stream_paths_.push_back(*stream);
    s->nodes_.emplace_back();
  }
  auto started = bus.call({kRemoteDesktopService, s->remote_path_, kRemoteSessionInterface, "Start", {}}, kMutterLimit);
  if (!started) return std::unexpected("mutter's remote desktop session did not start: " + started.error());
  return s;
}

RemoteSession::~RemoteSession() {
  if (!remote_path_.empty() && !bus_.broken()) {
    (void)bus_.send({kRemoteDesktopService, remote_path_, kRemoteSessionInterface, "Stop", {}});
  }
}

std::expected<std::uint32_t, std::string> RemoteSession::node_of(std::size_t index, std::chrono::milliseconds limit) {
  if (index >= nodes_.size()) return std::unexpected("no screen cast of that monitor");
  if (nodes_[index]) return *nodes_[index];
  const std::string& path = stream_paths_[index];
  auto added = bus_.wait_for_signal(
      [&](const dbus::Message& m) {
        return m.path == path && m.interface == kStreamInterface && m.member == "PipeWireStreamAdded" &&
               m.body.size() == 1 && m.body[0].code() == 'u';
      },
      limit);
  if (!added) return std::unexpected("mutter announced no PipeWire stream for the screen cast: " + added.error());
  nodes_[index] = static_cast<std::uint32_t>(added->message.body[0].as_uint());
  return *nodes_[index];
}

std::expected<void, std::string> RemoteSession::notify(std::string_view member, std::vector<Value> arguments) {
  // Each call is answered once mutter has posted the event: the next one comes after it.
  auto reply = bus_.call({kRemoteDesktopService, remote_path_, kRemoteSessionInterface, std::string(member),
                          std::move(arguments)},
                         kMutterLimit);
  if (!reply) return std::unexpected(reply.error());
  return {};
}

std::expected<void, std::string> RemoteSession::main_thread_round_trip() {
  auto reply = bus_.call({kRemoteDesktopService, remote_path_, "org.freedesktop.DBus.Properties", "Get",
                          {Value::string(kRemoteSessionInterface), Value::string("CapsLockState")}},
                         kMutterLimit);
  if (!reply) return std::unexpected(reply.error());
  return {};
}

std::expected<void, std::string> RemoteSession::move_to(std::size_t index, double x, double y) {
  if (index >= stream_paths_.size()) return std::unexpected("no screen cast of that monitor");
  return notify("NotifyPointerMotionAbsolute", {Value::string(stream_paths_[index]), Value::real(x), Value::real(y)});
}

std::expected<void, std::string> RemoteSession::button(std::int32_t evdev_button, bool down) {
  return notify("NotifyPointerButton", {Value::int32(evdev_button), Value::boolean(down)});
}

std::expected<void, std::string> RemoteSession::scroll_steps(std::uint32_t axis, std::int32_t steps) {
  return notify("NotifyPointerAxisDiscrete", {Value::uint32(axis), Value::int32(steps)});
}

std::expected<void, std::string> RemoteSession::key(std::uint32_t evdev_code, bool down) {
  return notify("NotifyKeyboardKeycode", {Value::uint32(evdev_code), Value::boolean(down)});
}

}  // namespace zelvan::gnome

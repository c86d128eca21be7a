#include "native/gnome/shell_windows.h"

#include <algorithm>
#include <chrono>

namespace zelvan::gnome {
namespace {

using namespace std::chrono_literals;
using dbus::Value;

constexpr char kShell[] = "org.gnome.Shell";
constexpr char kPath[] = "/org/zelvan/Desktop/Windows";
constexpr char kInterface[] = "org.zelvan.Desktop.Windows";
constexpr auto kShellLimit = 3000ms;

// The errors a shell without the extension's object answers with.
bool means_absent(const std::string& error) {
  for (const char* name : {"org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownObject",
                           "org.freedesktop.DBus.Error.UnknownInterface", "org.freedesktop.DBus.Error.ServiceUnknown"}) {
    if (error.starts_with(name)) return true;
  }
  return false;
}

std::unexpected<std::string> call_failure(const std::string& error) {
  return std::unexpected(means_absent(error) ? extension_missing_text() : error);
}

}  // namespace

std::string extension_missing_text() {
  return std::string("the window tools on GNOME need the GNOME Shell extension ") + kExtensionUuid +
         ", which is not enabled: run scripts/gnome-session-setup.sh before-shell (or gnome-extensions enable " +
         kExtensionUuid + "), then log out and in again";
}

std::expected<std::vector<WindowRecord>, std::string> windows_of_reply(std::span<const Value> reply) {
  if (reply.size() != 1 || reply[0].type_signature() != "a(tssuiiiibb)") {
    return std::unexpected("the window extension answered in a shape this server does not know");
  }
  std::vector<WindowRecord> windows;
  for (const Value& w : reply[0].items()) {
    const auto& f = w.items();
    WindowRecord r;
    r.id = static_cast<std::uint32_t>(f[0].as_uint());
    r.title = f[1].as_string();
    r.app = f[2].as_string();
    r.pid = static_cast<std::uint32_t>(f[3].as_uint());
    r.bounds = {static_cast<std::int32_t>(f[4].as_int()), static_cast<std::int32_t>(f[5].as_int()),
                static_cast<std::uint32_t>(std::max<std::int64_t>(0, f[6].as_int())),
                static_cast<std::uint32_t>(std::max<std::int64_t>(0, f[7].as_int()))};
    r.minimized = f[8].as_bool();
    r.focused = f[9].as_bool();
    windows.push_back(std::move(r));
  }
  return windows;
}

std::expected<std::vector<WindowRecord>, std::string> list_shell_windows(dbus::Connection& bus) {
  auto reply = bus.call({kShell, kPath, kInterface, "List", {}}, kShellLimit);
  if (!reply) return call_failure(reply.error());
  return windows_of_reply(reply->message.body);
}

std::expected<bool, std::string> activate_shell_window(dbus::Connection& bus, std::uint32_t id) {
  auto reply = bus.call({kShell, kPath, kInterface, "Activate", {Value::uint64(id)}}, kShellLimit);
  if (!reply) return call_failure(reply.error());
  return !reply->message.body.empty() && reply->message.body[0].as_bool();
}

void hide_overview(dbus::Connection& bus) { (void)bus.call({kShell, kPath, kInterface, "HideOverview", {}}, kShellLimit); }

}  // namespace zelvan::gnome

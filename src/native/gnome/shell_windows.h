// The window list and activation through the project's GNOME Shell extension, which exports
// them on the shell's own bus connection; the shell's own window interfaces refuse callers
// outside its unsafe mode.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "native/desktop.h"
#include "native/linux/dbus/dbus_connection.h"

namespace zelvan::gnome {

// Where the extension is and how a user enables it, for the texts of the window tools.
inline constexpr char kExtensionUuid[] = "zelvan-desktop@zelvan.org";
std::string extension_missing_text();

// The windows of a List() reply, bottom to top; fails on a reply of another shape.
std::expected<std::vector<WindowRecord>, std::string> windows_of_reply(std::span<const dbus::Value> reply);

// The windows, or why they cannot be listed (the extension absent among them).
std::expected<std::vector<WindowRecord>, std::string> list_shell_windows(dbus::Connection& bus);
// Activates window `id`; false when no such window is there.
std::expected<bool, std::string> activate_shell_window(dbus::Connection& bus, std::uint32_t id);
// Hides the overview, which holds the keyboard; nothing without the extension.
void hide_overview(dbus::Connection& bus);

}  // namespace zelvan::gnome

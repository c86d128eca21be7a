// The back end's link to KWin over the session bus: whether KWin is there, screenshots through
// org.kde.KWin.ScreenShot2 (the image comes through a pipe), and scripts run by KWin's script
// engine that answer on this connection. The bus connection is opened on first use and again
// once lost; KWin itself may restart in between, as it is always called by its well-known name.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "native/desktop.h"
#include "native/linux/dbus/dbus_connection.h"

namespace zelvan::kde {

inline constexpr char kKWinService[] = "org.kde.KWin";

class KWinBus {
 public:
  // Whether org.kde.KWin has an owner on the session bus.
  bool kwin_running();

  // The output `name` in device pixels, as KWin composes it, without the cursor.
  std::expected<CapturedImage, std::string> capture_screen(const std::string& name);
  // What the latest capture told of the grant: true once one succeeded, false once KWin
  // refused one, absent before either.
  std::optional<bool> screenshots_granted() const { return screenshots_granted_; }

  // Loads `source` as a KWin script, runs it and returns the text it sent back to this
  // connection (see kwin_scripts.h); `source_for` makes the script from this connection's
  // unique name.
  std::expected<std::string, std::string> run_script(
      const std::function<std::string(std::string_view reply_to)>& source_for);

 private:
  std::expected<dbus::Connection*, std::string> bus();

  std::unique_ptr<dbus::Connection> bus_;
  std::optional<bool> screenshots_granted_;
  std::uint64_t scripts_run_ = 0;
};

// What a refused screenshot needs: the grant file for this server's executable.
std::string screenshot_grant_text(std::string_view why);

}  // namespace zelvan::kde

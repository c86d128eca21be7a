// The process's link to the Wayland compositor: connects on first use and again after the
// compositor went away, so the server keeps answering (with errors) while none is reachable
// and recovers by itself when one comes back.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "native/linux/shared/reconnecting_connection.h"
#include "native/linux/shared/timed_connect.h"
#include "native/wayland/wayland_session.h"

namespace zelvan::wayland {

// What the reconnecting connection needs of the compositor.
class CompositorLink {
 public:
  using Session = wayland::Session;

  CompositorLink();

  // Fails with "cannot connect to Wayland display {name}", or with no_answer_text when the
  // compositor does not take the connection, or answer its first round trips, within
  // kAnswerLimit.
  std::expected<std::unique_ptr<Session>, std::string> connect();
  // Handles the events that arrived, which brings the outputs and toplevels up to date, and
  // waits for the description of an output announced among them.
  std::expected<void, std::string> refresh(Session& session);
  bool broken(const Session& session) const { return session.broken(); }
  // "lost the connection to Wayland display {name}" once broken.
  std::expected<void, std::string> fault(const Session& session) const;

 private:
  linux_shared::TimedConnect<wl_display*> setup_;
  // Toplevel ids stay unique for the life of the process, across reconnects.
  std::uint32_t last_toplevel_id_ = 0;
};

using Connection = linux_shared::ReconnectingConnection<CompositorLink>;

// The display the Wayland library will connect to: WAYLAND_DISPLAY, else "wayland-0".
std::string target_display_name();

}  // namespace zelvan::wayland

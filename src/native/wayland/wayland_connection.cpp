#include "native/wayland/wayland_connection.h"

#include <chrono>
#include <cstdlib>

namespace zelvan::wayland {
namespace {

// A connect still pending after one call waited the whole limit gets this much of each later
// call, which otherwise fails at once.
constexpr std::chrono::milliseconds kPendingGrace{100};

std::string cannot_connect(const std::string& display_name) {
  // A name without a path is looked for in XDG_RUNTIME_DIR, which clients often leave out.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const bool unplaced = display_name.find('/') == std::string::npos && (runtime == nullptr || *runtime == '\0');
  return "cannot connect to Wayland display " + display_name + (unplaced ? " (XDG_RUNTIME_DIR is not set)" : "");
}

// libwayland looks a relative name up in XDG_RUNTIME_DIR and, without one, writes a line of its
// own to our standard error at every attempt; such a name is not tried.
bool findable(const std::string& display_name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return display_name.starts_with('/') || (runtime != nullptr && runtime[0] == '/') ||
         std::getenv("WAYLAND_SOCKET") != nullptr;
}

}  // namespace

std::string target_display_name() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr && *name != '\0' ? name : "wayland-0";
}

// The socket's connect waits without a limit once the compositor's queue of clients it has
// not yet accepted is full, as it becomes when it stopped and clients kept trying.
CompositorLink::CompositorLink()
    : setup_({kAnswerLimit, kPendingGrace}, [](wl_display* display) {
        if (display != nullptr) wl_display_disconnect(display);
      }) {}

std::expected<std::unique_ptr<Session>, std::string> CompositorLink::connect() {
  const std::string name = target_display_name();
  if (!findable(name)) return std::unexpected(cannot_connect(name));
  auto display = setup_.take([name] { return wl_display_connect(name.c_str()); });
  if (!display && display.error() == linux_shared::SetupWait::stopped) {
    return std::unexpected(std::string(kStoppingText));
  }
  if (!display && display.error() == linux_shared::SetupWait::late) {
    return std::unexpected(no_answer_text(name, kAnswerLimit));
  }
  if (!display || *display == nullptr) return std::unexpected(cannot_connect(name));
  return Session::open(*display, name, &last_toplevel_id_);
}

std::expected<void, std::string> CompositorLink::refresh(Session& session) {
  // Reading also finds a compositor that has gone away since the last request.
  session.poll_events();
  return session.describe_announced_outputs();
}

std::expected<void, std::string> CompositorLink::fault(const Session& session) const {
  if (session.broken()) return std::unexpected(session.lost_text());
  return {};
}

}  // namespace zelvan::wayland

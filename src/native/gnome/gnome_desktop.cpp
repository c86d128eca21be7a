// The desktop of GNOME on Wayland. Display ids are positions in mutter's list of logical
// monitors; geometry is in global points, layout coordinates measured from the primary
// monitor's top-left corner.
#include "native/gnome/gnome_desktop.h"

#include <chrono>

#include "native/gnome/gnome_connection.h"
#include "native/gnome/gnome_input.h"
#include "native/gnome/shell_windows.h"
#include "native/linux/shared/display_generation.h"

namespace zelvan::gnome {
namespace {

using namespace std::chrono_literals;

// How long a screen cast gets for its PipeWire node and its first frame: a loaded machine's
// software-rendering shell may take seconds.
constexpr auto kFrameLimit = 10000ms;

class GnomeDesktop final : public Desktop {
 public:
  GnomeDesktop() : connection_(std::make_shared<Connection>()) {}

  std::string os_name() const override { return "linux"; }

  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override {
    auto session = connection_->session();
    if (!session) return std::unexpected(session.error());
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < (*session)->monitors.size() && i < kMaxDisplays; ++i) {
      ids.push_back(static_cast<std::uint32_t>(i));
    }
    return ids;
  }

  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override {
    auto session = connection_->session();
    if (!session) return std::unexpected("cannot list displays: " + session.error());
    auto displays = displays_of((*session)->monitors);
    if (displays.size() > kMaxDisplays) displays.resize(kMaxDisplays);
    return displays;
  }

  // A change of monitors ends the session (its streams are per monitor), so a new session is
  // the one count that moves.
  std::optional<std::uint64_t> display_generation() override {
    return displays_.through(
        *connection_, [](Session& session) { (void)link_refresh(session); },
        [](const Session& session) { return !session.ended.empty(); }, [](const Session&) { return 0; });
  }

  std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) override {
    auto session = connection_->session();
    if (!session) return std::unexpected(session.error());
    Session& s = **session;
    if (id >= s.monitors.size()) return std::unexpected("display " + std::to_string(id) + " is not attached to GNOME");
    auto& stream = s.frames[id];
    if (!stream || stream->broken()) {
      auto node = s.remote->node_of(id, kFrameLimit);
      if (!node) return std::unexpected(node.error());
      auto opened = pipewire::FrameStream::open(*node);
      if (!opened) return std::unexpected(opened.error());
      stream = std::move(*opened);
    }
    return stream->newest(kFrameLimit);
  }

  // The PipeWire streams go; mutter's session stays for input and casts again on request.
  void release_capture_memory() override {
    if (Session* session = connection_->current()) {
      for (auto& stream : session->frames) stream.reset();
    }
  }

  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override {
    auto session = connection_->session();
    if (!session) return std::unexpected("cannot list windows: " + session.error());
    auto windows = list_shell_windows(*(*session)->bus);
    if (!windows) return std::unexpected("cannot list windows: " + windows.error());
    return windows;
  }

  std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) override {
    auto session = connection_->session();
    if (!session) return std::unexpected("could not bring the app to the front");
    auto activated = activate_shell_window(*(*session)->bus, window.id);
    if (!activated || !*activated) return std::unexpected("could not bring the app to the front");
    auto windows = list_shell_windows(*(*session)->bus);
    if (!windows) return std::unexpected("could not bring the app to the front");
    for (const WindowRecord& w : *windows) {
      if (w.id == window.id && w.focused) return {};
    }
    return std::unexpected("could not bring the app to the front");
  }

  // GNOME asks no permission of a process on the session bus: mutter's services decide.
  bool screen_recording_granted() override { return permission_shortfall(Permission::screen_recording).empty(); }
  bool accessibility_granted() override { return permission_shortfall(Permission::accessibility).empty(); }
  bool request_screen_recording() override { return screen_recording_granted(); }
  bool request_accessibility() override { return accessibility_granted(); }

  std::string permission_shortfall(Permission) override {
    auto session = connection_->session();
    if (!session) return session.error();
    return {};
  }

  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override {
    auto session = connection_->session();
    // The overview holds the keyboard; the extension can hide it.
    if (session) hide_overview(*(*session)->bus);
    return open_gnome_input(connection_);
  }

 private:
  static std::expected<void, std::string> link_refresh(Session& session) { return GnomeLink().refresh(session); }

  std::shared_ptr<Connection> connection_;
  linux_shared::DisplayGeneration displays_;
};

}  // namespace

std::unique_ptr<Desktop> make_gnome_desktop() { return std::make_unique<GnomeDesktop>(); }

}  // namespace zelvan::gnome

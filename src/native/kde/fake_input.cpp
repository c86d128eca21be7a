#include "native/kde/fake_input.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "native/wayland/protocols/fake-input-client.h"

namespace zelvan::kde {
namespace {

using namespace std::chrono_literals;

// How long the seat gets to announce the keyboard of a new fake-input device.
constexpr auto kKeymapLimit = 1000ms;

// One binding per session; the session destroys it as it closes.
std::map<const wayland::Session*, org_kde_kwin_fake_input*>& bindings() {
  static std::map<const wayland::Session*, org_kde_kwin_fake_input*> all;
  return all;
}

}  // namespace

bool offers_fake_input(const wayland::Session& session) {
  return std::ranges::any_of(session.announced_globals(),
                             [](const wayland::AnnouncedGlobal& g) { return g.interface == kFakeInputInterface; });
}

std::string fake_input_grant_text(const std::string& display_name) {
  return "KWin on Wayland display " + display_name + " does not offer " + kFakeInputInterface +
         " to this executable: KWin grants it to the executable a .desktop file names; run "
         "scripts/kde-session-setup.sh session " + std::filesystem::read_symlink("/proc/self/exe").string() +
         " once, then restart this server";
}

std::expected<org_kde_kwin_fake_input*, std::string> fake_input_of(wayland::Session& session) {
  if (auto it = bindings().find(&session); it != bindings().end()) return it->second;
  const auto& globals = session.announced_globals();
  const auto global = std::ranges::find_if(
      globals, [](const wayland::AnnouncedGlobal& g) { return g.interface == kFakeInputInterface; });
  if (global == globals.end()) return std::unexpected(fake_input_grant_text(session.display_name()));
  auto* proxy = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
      session.registry(), global->name, &org_kde_kwin_fake_input_interface, std::min(global->version, 4u)));
  bindings()[&session] = proxy;
  session.on_close([key = &session, proxy] {
    bindings().erase(key);
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
  });
  org_kde_kwin_fake_input_authenticate(proxy, "zelvan-desktop", "desktop control for an AI assistant");
  // A motion by nothing makes KWin add the device, whose keyboard the seat then announces.
  org_kde_kwin_fake_input_pointer_motion(proxy, 0, 0);
  if (auto answered = session.roundtrip(); !answered) return std::unexpected(answered.error());
  if (session.seat_keymap_text().empty()) {
    (void)session.dispatch_until([&] { return !session.seat_keymap_text().empty(); }, kKeymapLimit);
  }
  return proxy;
}

}  // namespace zelvan::kde

#include "native/x11/x11_connection.h"

#include <array>
#include <string_view>
#include <utility>

namespace zelvan::x11 {
namespace {

struct AtomSlot {
  std::string_view name;
  xcb_atom_t Atoms::*slot;
};

constexpr std::array kAtomSlots{
    AtomSlot{"UTF8_STRING", &Atoms::utf8_string},
    AtomSlot{"WM_STATE", &Atoms::wm_state},
    AtomSlot{"_NET_SUPPORTED", &Atoms::net_supported},
    AtomSlot{"_NET_SUPPORTING_WM_CHECK", &Atoms::net_supporting_wm_check},
    AtomSlot{"_NET_CLIENT_LIST", &Atoms::net_client_list},
    AtomSlot{"_NET_CLIENT_LIST_STACKING", &Atoms::net_client_list_stacking},
    AtomSlot{"_NET_ACTIVE_WINDOW", &Atoms::net_active_window},
    AtomSlot{"_NET_WM_NAME", &Atoms::net_wm_name},
    AtomSlot{"_NET_WM_PID", &Atoms::net_wm_pid},
    AtomSlot{"_NET_FRAME_EXTENTS", &Atoms::net_frame_extents},
    AtomSlot{"_NET_WM_WINDOW_TYPE", &Atoms::net_wm_window_type},
    AtomSlot{"_NET_WM_WINDOW_TYPE_DOCK", &Atoms::net_wm_window_type_dock},
    AtomSlot{"_NET_WM_WINDOW_TYPE_DESKTOP", &Atoms::net_wm_window_type_desktop},
    AtomSlot{"_NET_WM_STATE", &Atoms::net_wm_state},
    AtomSlot{"_NET_WM_STATE_HIDDEN", &Atoms::net_wm_state_hidden},
};

std::expected<Atoms, std::string> intern_atoms(const Session& session) {
  std::array<xcb_intern_atom_cookie_t, kAtomSlots.size()> cookies;
  for (std::size_t i = 0; i < kAtomSlots.size(); ++i) {
    const auto name = kAtomSlots[i].name;
    cookies[i] = xcb_intern_atom(session.conn, 0, static_cast<std::uint16_t>(name.size()), name.data());
  }
  Atoms atoms;
  std::string failure;
  for (std::size_t i = 0; i < kAtomSlots.size(); ++i) {
    auto reply = wait_reply(session, xcb_intern_atom_reply, cookies[i]);
    if (reply) {
      atoms.*kAtomSlots[i].slot = (*reply)->atom;
    } else if (failure.empty()) {
      failure = reply.error();
    }
  }
  if (!failure.empty()) return std::unexpected(failure);
  return atoms;
}

xcb_screen_t* screen_number(const xcb_setup_t* setup, int number) {
  auto it = xcb_setup_roots_iterator(setup);
  for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
    if (i == number) return it.data;
  }
  return nullptr;
}

std::string cannot_connect(const std::string& display_name) {
  if (display_name.empty()) return "cannot connect to an X display: DISPLAY is not set or not valid";
  return "cannot connect to X display " + display_name;
}

}  // namespace

std::string target_display_name() {
  char* host = nullptr;
  int display = 0;
  int screen = 0;
  // Passing no name lets the X library read DISPLAY itself, exactly as xcb_connect does.
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) return {};
  std::string name = host != nullptr ? host : "";
  std::free(host);
  name += ':' + std::to_string(display);
  if (screen != 0) name += '.' + std::to_string(screen);
  return name;
}

std::expected<Session*, std::string> Connection::session() {
  if (session_) {
    // Nothing here selects events, but the server still sends MappingNotify to every client
    // and errors of unchecked requests arrive as events: drop them so they cannot pile up.
    // Reading also finds a server that has gone away since the last request.
    while (xcb_generic_event_t* event = xcb_poll_for_event(session_->conn)) std::free(event);
    if (xcb_connection_has_error(session_->conn) != 0) session_.reset();
  }
  if (!session_) {
    auto fresh = std::make_unique<Session>();
    fresh->display_name = target_display_name();
    int screen_index = 0;
    fresh->conn = xcb_connect(nullptr, &screen_index);
    if (xcb_connection_has_error(fresh->conn) != 0) return std::unexpected(cannot_connect(fresh->display_name));
    fresh->screen = screen_number(xcb_get_setup(fresh->conn), screen_index);
    if (fresh->screen == nullptr) return std::unexpected(cannot_connect(fresh->display_name));
    fresh->root = fresh->screen->root;
    auto atoms = intern_atoms(*fresh);
    if (!atoms) return std::unexpected(cannot_connect(fresh->display_name));
    fresh->atoms = *atoms;
    fresh->generation = ++connections_made_;
    session_ = std::move(fresh);
  }
  return session_.get();
}

}  // namespace zelvan::x11

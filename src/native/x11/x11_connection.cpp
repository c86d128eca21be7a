#include "native/x11/x11_connection.h"

#include <xcb/bigreq.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xinerama.h>
#include <xcb/xtest.h>

#include <array>
#include <string_view>
#include <utility>

#include "native/stop_request.h"

namespace zelvan::x11 {
namespace {

// How long a server that fell silent gets to answer again before an operation gives up at
// once; it answers what was queued as soon as a grab ends.
constexpr std::chrono::milliseconds kSilenceGrace{100};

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

// XCB fetches each extension's data, and the request length BIG-REQUESTS allows, once per
// connection on first use, waiting without a limit; sent now, they are answered within it.
void prefetch_extensions(const Session& session) {
  for (xcb_extension_t* extension :
       {&xcb_big_requests_id, &xcb_shm_id, &xcb_randr_id, &xcb_xinerama_id, &xcb_test_id}) {
    xcb_prefetch_extension_data(session.conn, extension);
  }
}

// Once the extensions' replies are in: asks for the request length and waits for it.
std::expected<void, std::string> fetch_request_length(const Session& session) {
  xcb_prefetch_maximum_request_length(session.conn);
  auto answered = wait_reply(session, xcb_get_input_focus_reply, xcb_get_input_focus(session.conn));
  if (!answered) return std::unexpected(std::move(answered.error()));
  return {};
}

// The events that tell of display changes, selected on the root: its own ConfigureNotify
// (a new root size, and the server's notice of a new monitor list or CRTC layout) and RandR's
// screen, CRTC and output changes.
std::expected<void, std::string> select_display_events(Session& session) {
  const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(session.conn, session.root, XCB_CW_EVENT_MASK, &structure);
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(session.conn, &xcb_randr_id);
  if (randr == nullptr || randr->present == 0) return {};
  // The server sends a client the events of the RandR version it asked for.
  auto version = wait_reply(session, xcb_randr_query_version_reply, xcb_randr_query_version(session.conn, 1, 5));
  if (!version) return std::unexpected(std::move(version.error()));
  std::uint16_t mask = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE;
  if ((*version)->major_version > 1 || (*version)->minor_version >= 2) {
    mask |= XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;
  }
  xcb_randr_select_input(session.conn, session.root, mask);
  session.randr_first_event = randr->first_event;
  return {};
}

// Whether `event` tells of a display change. The size a root ConfigureNotify gives is not
// used: with Xinerama it is the first screen's, not the joined root's.
bool display_change(const Session& session, const xcb_generic_event_t& event) {
  const std::uint8_t type = event.response_type & 0x7f;
  if (type == XCB_CONFIGURE_NOTIFY) {
    return reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == session.root;
  }
  const auto randr = session.randr_first_event;
  return randr && (type == *randr + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == *randr + XCB_RANDR_NOTIFY);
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

// xcb_connect waits for the server's setup without a limit, and a server under a grab
// answers no new client.
ServerLink::ServerLink(std::chrono::seconds answer_limit)
    : answer_limit_(answer_limit),
      setup_({answer_limit, kSilenceGrace}, [](Setup setup) { xcb_disconnect(setup.conn); }) {}

std::expected<std::unique_ptr<Session>, std::string> ServerLink::connect() {
  auto fresh = std::make_unique<Session>();
  fresh->display_name = target_display_name();
  fresh->answer_limit = answer_limit_;
  auto setup = setup_.take([] {
    Setup made;
    made.conn = xcb_connect(nullptr, &made.screen);
    return made;
  });
  if (!setup) {
    if (setup.error() == linux_shared::SetupWait::stopped) return std::unexpected(std::string(kStoppingText));
    if (setup.error() == linux_shared::SetupWait::late) return std::unexpected(no_answer_text(*fresh));
    return std::unexpected(cannot_connect(fresh->display_name));
  }
  fresh->conn = setup->conn;
  if (xcb_connection_has_error(fresh->conn) != 0) return std::unexpected(cannot_connect(fresh->display_name));
  fresh->screen = screen_number(xcb_get_setup(fresh->conn), setup->screen);
  if (fresh->screen == nullptr) return std::unexpected(cannot_connect(fresh->display_name));
  fresh->root = fresh->screen->root;
  fresh->root_width = fresh->screen->width_in_pixels;
  fresh->root_height = fresh->screen->height_in_pixels;
  prefetch_extensions(*fresh);
  // The atoms' replies come after the extensions', so once they are in, so are those.
  auto atoms = intern_atoms(*fresh);
  auto selected = atoms ? select_display_events(*fresh) : std::unexpected(atoms.error());
  auto ready = selected ? fetch_request_length(*fresh) : std::unexpected(selected.error());
  if (!ready) {
    // A server that stopped answering is named as such, and so is a stop; any other failure
    // is a failed connect.
    if (fresh->silence_marker || display_waits_stopped()) {
      return std::unexpected(std::move(ready.error()));
    }
    return std::unexpected(cannot_connect(fresh->display_name));
  }
  fresh->atoms = *atoms;
  return fresh;
}

void read_events(Session& session) {
  while (xcb_generic_event_t* event = xcb_poll_for_event(session.conn)) {
    if (display_change(session, *event)) ++session.display_changes;
    std::free(event);
  }
}

std::expected<void, std::string> ServerLink::refresh(Session& session) {
  // Reading also finds a server that has gone away since the last request.
  read_events(session);
  // A server that fell silent fails the operation at once while it stays silent.
  return await_server(session, kSilenceGrace);
}

bool ServerLink::broken(const Session& session) const { return xcb_connection_has_error(session.conn) != 0; }

}  // namespace zelvan::x11

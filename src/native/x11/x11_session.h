// One live connection to an X server and what every request needs from it: the screen,
// its root window, the atoms we use and the display's name for failure texts.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <string>

namespace zelvan::x11 {

struct FreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};
// XCB hands out replies and errors allocated with malloc.
template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

struct Atoms {
  xcb_atom_t utf8_string = XCB_ATOM_NONE;
  xcb_atom_t wm_state = XCB_ATOM_NONE;
  xcb_atom_t net_supported = XCB_ATOM_NONE;
  xcb_atom_t net_supporting_wm_check = XCB_ATOM_NONE;
  xcb_atom_t net_client_list = XCB_ATOM_NONE;
  xcb_atom_t net_client_list_stacking = XCB_ATOM_NONE;
  xcb_atom_t net_active_window = XCB_ATOM_NONE;
  xcb_atom_t net_wm_name = XCB_ATOM_NONE;
  xcb_atom_t net_wm_pid = XCB_ATOM_NONE;
  xcb_atom_t net_frame_extents = XCB_ATOM_NONE;
  xcb_atom_t net_wm_window_type = XCB_ATOM_NONE;
  xcb_atom_t net_wm_window_type_dock = XCB_ATOM_NONE;
  xcb_atom_t net_wm_window_type_desktop = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state = XCB_ATOM_NONE;
  xcb_atom_t net_wm_state_hidden = XCB_ATOM_NONE;
};

struct Session {
  xcb_connection_t* conn = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  std::string display_name;  // ":99", as the X library parsed it
  Atoms atoms;
  // Counts connections made by one Connection, so state tied to a server can tell a
  // reconnect from the connection it was built on.
  std::uint64_t generation = 0;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();
};

// Why a request got no reply: the X error it caused, or the connection that broke.
std::string describe_request_failure(const Session& session, const xcb_generic_error_t* error);

// Waits for a reply; an X error or a lost connection comes back as a text, never as a crash.
template <typename Reply, typename Cookie>
std::expected<XcbPtr<Reply>, std::string> wait_reply(
    const Session& session, Reply* (*reply_fn)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
    Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  XcbPtr<Reply> reply(reply_fn(session.conn, cookie, &error));
  XcbPtr<xcb_generic_error_t> owned_error(error);
  if (reply) return reply;
  return std::unexpected(describe_request_failure(session, error));
}

// The outcome of a request sent with its *_checked form.
std::expected<void, std::string> check_request(const Session& session, xcb_void_cookie_t cookie);

// Fails once the connection has broken. Needed where an answer comes from XCB's own cache
// (extension data), which on a broken connection just reads as "not present".
std::expected<void, std::string> check_connection(const Session& session);

// Flushes and waits for a round trip, so the server has handled everything sent before.
bool sync(const Session& session);

}  // namespace zelvan::x11

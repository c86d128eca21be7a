// One live connection to an X server and what every request needs from it: the screen,
// its root window, the atoms we use and the display's name for failure texts.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zelvan::x11 {

struct FreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};
// XCB hands out replies and errors allocated with malloc.
template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// How long any request may wait for the server's answer, the connection's setup included.
// A full 5120 x 2880 capture answers in well under 0.1 s here, so a busy server has ample
// room; a server that stays silent this long is most likely grabbed by another client.
inline constexpr std::chrono::seconds kAnswerLimit{3};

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
  // kAnswerLimit, unless the connection was made with another (a test's).
  std::chrono::seconds answer_limit = kAnswerLimit;
  Atoms atoms;
  // RandR's first event code, once its change events are selected; absent without RandR.
  std::optional<std::uint8_t> randr_first_event;
  // The display changes read from events so far: the root resized or told of a new monitor
  // layout (ConfigureNotify), and RandR's screen, CRTC and output changes.
  std::uint64_t display_changes = 0;
  // The root window's size as of `root_size_changes` display changes (see `root_size`).
  mutable std::uint16_t root_width = 0;
  mutable std::uint16_t root_height = 0;
  mutable std::uint64_t root_size_changes = 0;
  // Counts connections made by one Connection, so state tied to a server can tell a
  // reconnect from the connection it was built on.
  std::uint64_t generation = 0;
  // Set while the server has left a request unanswered past the limit: the sequence of a
  // cheap request sent then, whose reply shows that the server answers again. Until it comes,
  // requests fail at once instead of each waiting out the limit.
  mutable std::optional<unsigned int> silence_marker;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();
};

// The failure text for a server that did not answer within the session's limit.
std::string no_answer_text(const Session& session);

// Why a request got no reply: the X error it caused, or the connection that broke.
std::string describe_request_failure(const Session& session, const xcb_generic_error_t* error);

// The reply to request `sequence` as XCB holds it, waited for within the answer limit; on
// timeout XCB is told to drop the reply when it comes. A stop request ends the wait as well
// (kStoppingText), at once before the teardown and by the end of its bound during it.
std::expected<void*, std::string> take_reply(const Session& session, unsigned int sequence);

// Waits for a reply; an X error, a lost connection or a server that does not answer in time
// comes back as a text, never as a crash or a hang. The reply function only names the reply
// type: the block xcb_poll_for_reply hands over is the one it would return, uncast.
template <typename Reply, typename Cookie>
std::expected<XcbPtr<Reply>, std::string> wait_reply(
    const Session& session, Reply* (*)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
  auto reply = take_reply(session, cookie.sequence);
  if (!reply) return std::unexpected(std::move(reply.error()));
  return XcbPtr<Reply>(static_cast<Reply*>(*reply));
}

// The outcome of a request sent with its *_checked form, waited for within the answer limit.
std::expected<void, std::string> check_request(const Session& session, xcb_void_cookie_t cookie);

// Fails once the connection has broken, while the server has not answered since a request
// ran out of time, or once a stop is requested (until the teardown begins). Needed where an
// answer comes from XCB's own cache (extension data), which on a broken connection just reads
// as "not present", and after reads whose failures were skipped.
std::expected<void, std::string> check_connection(const Session& session);

// Like check_connection, but a server that fell silent gets up to `grace` to answer again.
std::expected<void, std::string> await_server(const Session& session, std::chrono::milliseconds grace);

// The next event (an X error of an unchecked request is one too), waited for until `deadline`;
// nothing once that passes, the connection breaks or a stop request ends the wait.
XcbPtr<xcb_generic_event_t> next_event(const Session& session,
                                       std::chrono::steady_clock::time_point deadline);

// Flushes and waits for a round trip, so the server has handled everything sent before.
bool sync(const Session& session);

}  // namespace zelvan::x11

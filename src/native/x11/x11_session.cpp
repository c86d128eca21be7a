#include "native/x11/x11_session.h"

#include <xcb/xcbext.h>

#include "native/stop_request.h"

namespace zelvan::x11 {
namespace {

using Clock = std::chrono::steady_clock;

enum class Answer { arrived, lost, late, stopped };

// Waits until XCB holds the reply (or error) for `sequence`, the connection breaks, the
// deadline passes or the process is asked to stop. XCB reads the socket only when asked, so
// the wait is on its descriptor.
Answer await_answer(const Session& session, unsigned int sequence, Clock::time_point deadline,
                    void** reply, xcb_generic_error_t** error) {
  xcb_flush(session.conn);
  while (true) {
    // For a request that has a reply, "done" with neither reply nor error is a broken connection.
    if (xcb_poll_for_reply(session.conn, sequence, reply, error) != 0) {
      return *reply != nullptr || *error != nullptr ? Answer::arrived : Answer::lost;
    }
    if (xcb_connection_has_error(session.conn) != 0) return Answer::lost;
    switch (wait_readable(xcb_get_file_descriptor(session.conn), deadline)) {
      case WaitOutcome::ready: break;
      case WaitOutcome::late: return Answer::late;
      case WaitOutcome::stopped: return Answer::stopped;
    }
  }
}

// Whether a server that fell silent has answered since (`arrived`, as for one that never fell
// silent), waiting until `deadline` for it.
Answer answering_again(const Session& session, Clock::time_point deadline) {
  if (!session.silence_marker) return Answer::arrived;
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  const Answer answer = await_answer(session, *session.silence_marker, deadline, &reply, &error);
  if (answer == Answer::late || answer == Answer::stopped) return answer;
  std::free(reply);
  std::free(error);
  session.silence_marker.reset();
  return Answer::arrived;
}

}  // namespace

Session::~Session() {
  if (conn != nullptr) xcb_disconnect(conn);
}

std::string no_answer_text(const Session& session) {
  return "X display " + session.display_name + " did not answer within " +
         std::to_string(session.answer_limit.count()) + " s; another client may be holding a server grab";
}

std::string describe_request_failure(const Session& session, const xcb_generic_error_t* error) {
  if (error == nullptr || xcb_connection_has_error(session.conn)) {
    return "lost the connection to X display " + session.display_name;
  }
  return "X error " + std::to_string(error->error_code) + " on request " +
         std::to_string(error->major_code) + "." + std::to_string(error->minor_code) +
         " of X display " + session.display_name;
}

std::expected<void*, std::string> take_reply(const Session& session, unsigned int sequence) {
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  // While the server is silent every request fails at once, so an operation of many requests
  // waits out the limit once, not once per request.
  Answer answer = answering_again(session, Clock::now());
  if (answer == Answer::arrived) {
    answer = await_answer(session, sequence, Clock::now() + session.answer_limit, &reply, &error);
  }
  if (answer == Answer::arrived) {
    XcbPtr<xcb_generic_error_t> owned_error(error);
    if (reply != nullptr) return reply;
    return std::unexpected(describe_request_failure(session, error));
  }
  if (answer == Answer::lost) return std::unexpected(describe_request_failure(session, nullptr));
  // Unanswered, because of a stop too: the teardown then gives the server only the grace to
  // answer again rather than waiting out its bound on a grabbed server.
  if (!session.silence_marker) {
    session.silence_marker = xcb_get_input_focus(session.conn).sequence;
    xcb_flush(session.conn);
  }
  // The reply may still come once the server answers again; XCB frees it then.
  xcb_discard_reply(session.conn, sequence);
  if (answer == Answer::stopped) return std::unexpected(std::string(kStoppingText));
  return std::unexpected(no_answer_text(session));
}

std::expected<void, std::string> check_request(const Session& session, xcb_void_cookie_t cookie) {
  // xcb_request_check would wait without a limit; once a later request's reply is in, it
  // knows the outcome and returns at once.
  auto later = take_reply(session, xcb_get_input_focus(session.conn).sequence);
  if (!later) {
    xcb_discard_reply(session.conn, cookie.sequence);
    return std::unexpected(std::move(later.error()));
  }
  std::free(*later);
  XcbPtr<xcb_generic_error_t> error(xcb_request_check(session.conn, cookie));
  if (!error && !xcb_connection_has_error(session.conn)) return {};
  return std::unexpected(describe_request_failure(session, error.get()));
}

std::expected<void, std::string> await_server(const Session& session, std::chrono::milliseconds grace) {
  // Once the process is asked to stop, nothing more is asked of the server but the teardown's.
  if (display_waits_stopped()) return std::unexpected(std::string(kStoppingText));
  if (xcb_connection_has_error(session.conn) == 0) {
    const Answer answer = answering_again(session, Clock::now() + grace);
    if (answer == Answer::late) return std::unexpected(no_answer_text(session));
    if (answer == Answer::stopped) return std::unexpected(std::string(kStoppingText));
  }
  // Also catches a connection that broke while we waited.
  if (xcb_connection_has_error(session.conn) != 0) {
    return std::unexpected(describe_request_failure(session, nullptr));
  }
  return {};
}

std::expected<void, std::string> check_connection(const Session& session) {
  return await_server(session, std::chrono::milliseconds{0});
}

XcbPtr<xcb_generic_event_t> next_event(const Session& session, Clock::time_point deadline) {
  xcb_flush(session.conn);
  while (true) {
    XcbPtr<xcb_generic_event_t> event(xcb_poll_for_event(session.conn));
    if (event || xcb_connection_has_error(session.conn) != 0 ||
        wait_readable(xcb_get_file_descriptor(session.conn), deadline) != WaitOutcome::ready) {
      return event;
    }
  }
}

bool sync(const Session& session) {
  return wait_reply(session, xcb_get_input_focus_reply, xcb_get_input_focus(session.conn))
      .has_value();
}

}  // namespace zelvan::x11

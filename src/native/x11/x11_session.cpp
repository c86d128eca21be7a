#include "native/x11/x11_session.h"

namespace zelvan::x11 {

Session::~Session() {
  if (conn != nullptr) xcb_disconnect(conn);
}

std::string describe_request_failure(const Session& session, const xcb_generic_error_t* error) {
  if (error == nullptr || xcb_connection_has_error(session.conn)) {
    return "lost the connection to X display " + session.display_name;
  }
  return "X error " + std::to_string(error->error_code) + " on request " +
         std::to_string(error->major_code) + "." + std::to_string(error->minor_code) +
         " of X display " + session.display_name;
}

std::expected<void, std::string> check_request(const Session& session, xcb_void_cookie_t cookie) {
  XcbPtr<xcb_generic_error_t> error(xcb_request_check(session.conn, cookie));
  if (!error && !xcb_connection_has_error(session.conn)) return {};
  return std::unexpected(describe_request_failure(session, error.get()));
}

std::expected<void, std::string> check_connection(const Session& session) {
  if (xcb_connection_has_error(session.conn) == 0) return {};
  return std::unexpected(describe_request_failure(session, nullptr));
}

bool sync(const Session& session) {
  return wait_reply(session, xcb_get_input_focus_reply, xcb_get_input_focus(session.conn))
      .has_value();
}

}  // namespace zelvan::x11

// The process's link to the X server: connects on first use and again after the server
// went away, so the server keeps answering (with errors) while no X display is reachable
// and recovers by itself when one comes back.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "native/linux/shared/reconnecting_connection.h"
#include "native/linux/shared/timed_connect.h"
#include "native/x11/x11_session.h"

namespace zelvan::x11 {

// What the reconnecting connection needs of the X server.
class ServerLink {
 public:
  using Session = x11::Session;

  // `answer_limit` is how long any request waits for the server's answer: kAnswerLimit for
  // the server's users; a test that waits it out at each step sets a shorter one.
  explicit ServerLink(std::chrono::seconds answer_limit);

  // Fails with "cannot connect to X display {name}", or with no_answer_text when the server
  // does not answer the connection's setup within the answer limit.
  std::expected<std::unique_ptr<Session>, std::string> connect();
  // Reads the events that arrived; fails while the server has not answered since a request
  // ran out of time.
  std::expected<void, std::string> refresh(Session& session);
  bool broken(const Session& session) const;
  std::expected<void, std::string> fault(const Session& session) const { return check_connection(session); }

 private:
  struct Setup {
    xcb_connection_t* conn = nullptr;
    int screen = 0;
  };
  std::chrono::seconds answer_limit_;
  linux_shared::TimedConnect<Setup> setup_;
};

using Connection = linux_shared::ReconnectingConnection<ServerLink>;

// Reads the events that arrived, without waiting: counts the display changes among them and
// drops the rest (MappingNotify, which every client gets, and errors of unchecked requests).
void read_events(Session& session);

// The display the X library will connect to, as "host:display.screen" ("" when it finds
// no usable display name).
std::string target_display_name();

}  // namespace zelvan::x11

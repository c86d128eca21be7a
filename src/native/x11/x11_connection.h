// The process's link to the X server: connects on first use and again after the server
// went away, so the server keeps answering (with errors) while no X display is reachable
// and recovers by itself when one comes back.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "native/x11/x11_session.h"

namespace zelvan::x11 {

struct ConnectAttempt;

class Connection {
 public:
  // `answer_limit` is how long any request waits for the server's answer: kAnswerLimit for
  // the server's users; a test that waits it out at each step sets a shorter one.
  explicit Connection(std::chrono::seconds answer_limit) : answer_limit_(answer_limit) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // The live session, connecting when there is none or the previous one broke. Fails with
  // "cannot connect to X display {name}", or with no_answer_text when the server does not
  // answer the connection's setup within the answer limit, or has not answered since a request
  // ran out of time.
  std::expected<Session*, std::string> session();

  // The session as it stands, without connecting: null when there is none yet.
  const Session* current() const { return session_.get(); }

 private:
  std::expected<std::unique_ptr<Session>, std::string> connect();

  std::chrono::seconds answer_limit_;
  std::unique_ptr<Session> session_;
  std::uint64_t connections_made_ = 0;
  // A connection setup that did not finish within the limit; the next call waits on it
  // again rather than starting another.
  std::shared_ptr<ConnectAttempt> attempt_;
};

// The display the X library will connect to, as "host:display.screen" ("" when it finds
// no usable display name).
std::string target_display_name();

}  // namespace zelvan::x11

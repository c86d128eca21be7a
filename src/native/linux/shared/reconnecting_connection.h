// The process's link to its display server: connects on first use and again after the
// server went away, so the process keeps answering (with errors) while none is reachable and
// recovers by itself when one comes back. The back end supplies the `Link`:
//
//   using Session = ...;  // with a `std::uint64_t generation` member, set here
//   std::expected<std::unique_ptr<Session>, std::string> connect();
//   // Reads what arrived since the last use, which also finds a server that went away; fails
//   // while the session is kept but cannot serve now (a server that stopped answering).
//   std::expected<void, std::string> refresh(Session&);
//   bool broken(const Session&) const;  // gone for good: connect anew
//   // What is wrong with the session, found without waiting: lost, or not answering.
//   std::expected<void, std::string> fault(const Session&) const;
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace zelvan::linux_shared {

template <typename Link>
class ReconnectingConnection {
 public:
  using Session = typename Link::Session;

  template <typename... LinkArguments>
  explicit ReconnectingConnection(LinkArguments&&... arguments)
      : link_(std::forward<LinkArguments>(arguments)...) {}
  ReconnectingConnection(const ReconnectingConnection&) = delete;
  ReconnectingConnection& operator=(const ReconnectingConnection&) = delete;

  // The live session, brought up to date, connecting when there is none or the previous one
  // broke. Fails with the link's reason.
  std::expected<Session*, std::string> session() {
    if (session_) {
      auto usable = link_.refresh(*session_);
      if (link_.broken(*session_)) {
        session_.reset();
      } else if (!usable) {
        return std::unexpected(std::move(usable.error()));
      }
    }
    if (!session_) {
      auto fresh = link_.connect();
      if (!fresh) return std::unexpected(std::move(fresh.error()));
      // State tied to a server compares generations to tell a reconnect from the session it
      // was built on.
      (*fresh)->generation = ++connections_made_;
      session_ = std::move(*fresh);
    }
    return session_.get();
  }

  // The session as it stands, without connecting: null when there is none.
  Session* current() const { return session_.get(); }

  // What is wrong with the current session, found without waiting; nothing without one.
  std::expected<void, std::string> current_fault() const {
    if (!session_) return {};
    return link_.fault(*session_);
  }

 private:
  Link link_;
  std::unique_ptr<Session> session_;
  std::uint64_t connections_made_ = 0;
};

}  // namespace zelvan::linux_shared

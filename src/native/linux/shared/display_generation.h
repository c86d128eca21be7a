// The display generation of a desktop on a reconnecting connection, from what its sessions
// count themselves: it moves with every display change a session read from its server's
// events and with every new session, whose server may lay its displays out anew.
#pragma once

#include <cstdint>

namespace zelvan::linux_shared {

class DisplayGeneration {
 public:
  // The generation once the session numbered `session_generation` has counted `changes`.
  std::uint64_t observe(std::uint64_t session_generation, std::uint64_t changes) {
    if (session_generation != session_generation_ || changes != changes_) {
      session_generation_ = session_generation;
      changes_ = changes;
      ++value_;
    }
    return value_;
  }

  // The generation as last observed, for a call that found no session to look at.
  std::uint64_t value() const { return value_; }

  // The generation through a reconnecting connection: `read` brings the current session's
  // events in without waiting, `lost` tells a session whose server went away, `changes` is
  // what it counted. A lost session is replaced now, as the call's own use would replace it:
  // a server that came back (its displays perhaps laid out anew) moves the generation, and
  // without one the call fails with its own text, whichever use finds the loss first.
  template <typename Connection, typename Read, typename Lost, typename Changes>
  std::uint64_t through(Connection& connection, Read read, Lost lost, Changes changes) {
    auto* session = connection.current();
    if (session == nullptr) return value_;
    read(*session);
    if (lost(*session)) {
      auto replaced = connection.session();
      if (!replaced) return value_;
      session = *replaced;
    }
    return observe(session->generation, changes(*session));
  }

 private:
  std::uint64_t session_generation_ = 0;  // sessions count from 1: the first one moves it
  std::uint64_t changes_ = 0;
  std::uint64_t value_ = 0;
};

}  // namespace zelvan::linux_shared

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

 private:
  std::uint64_t session_generation_ = 0;  // sessions count from 1: the first one moves it
  std::uint64_t changes_ = 0;
  std::uint64_t value_ = 0;
};

}  // namespace zelvan::linux_shared

// The server's keyboard map as input needs it: which keycode to press for a keysym, and a
// borrowed spare keycode for keysyms that no key produces, given back once it is idle.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "native/x11/keysyms.h"
#include "native/x11/x11_session.h"

namespace zelvan::x11 {

class Keyboard {
 public:
  // Re-reads the server's map and keyboard state; every operation starts with it, since other
  // clients (or a layout switch) may have changed them since.
  std::expected<void, std::string> refresh(const Session& session);

  // The map as last read, with our own changes since.
  const KeyboardMap& map() const { return map_; }
  // The modifier and group state the server reported at the last refresh.
  std::uint16_t state() const { return state_; }

  // The key that produces `keysym`, borrowing a spare keycode when no key does. Fails when
  // no keycode is free to borrow or the server refuses the change.
  std::expected<KeyChoice, std::string> key_for(const Session& session, Keysym keysym);

  // A borrowed keycode always produces its keysym, whichever level; this forces a borrow.
  std::expected<KeyChoice, std::string> borrow(const Session& session, Keysym keysym);

  // Marks a key event on `code` (down or up) so the code is not remapped under a client that
  // has yet to look the event up.
  void note_event(Keycode code, bool down);

  // Gives every borrowed keycode that is not held back its empty row, waiting until clients
  // have had time to read the events sent on it.
  void give_back_idle(const Session& session);

 private:
  struct Borrowed {
    Keycode code = 0;
    Keysym keysym = kNoSymbol;
    std::chrono::steady_clock::time_point last_event;
    int held = 0;
  };

  void wait_until_settled(const Session& session, const Borrowed& borrowed) const;
  std::vector<Keysym> borrowed_row(Keysym keysym) const;
  bool write_row(const Session& session, Keycode code, const std::vector<Keysym>& row);

  KeyboardMap map_;
  std::uint16_t state_ = 0;
  std::vector<Borrowed> borrowed_;
  std::uint64_t generation_ = 0;
};

}  // namespace zelvan::x11

// The keyboard map, without a server: which keycode and shift level produce a keysym, which
// keycodes are free to borrow.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "native/desktop.h"
#include "native/linux/shared/xkb_keysyms.h"

namespace zelvan::x11 {

using Keycode = std::uint8_t;

inline constexpr Keysym kShiftL = 0xffe1;

// The core keyboard mapping: for each keycode from `min_keycode` on, `keysyms_per_keycode`
// keysyms, of which the first two are group 1's plain and shifted level.
struct KeyboardMap {
  Keycode min_keycode = 8;
  std::uint8_t keysyms_per_keycode = 0;
  std::vector<Keysym> keysyms;
  std::vector<Keycode> modifier_keycodes;  // every keycode bound to a modifier
  // Keycodes another process has borrowed: not keys to press (their owner may remap them at
  // any time) and not spare.
  std::vector<Keycode> borrowed_by_others;

  std::size_t keycode_count() const {
    return keysyms_per_keycode == 0 ? 0 : keysyms.size() / keysyms_per_keycode;
  }
  Keysym at(Keycode code, unsigned column) const;
  void set_row(Keycode code, const std::vector<Keysym>& row);
  std::vector<Keysym> row(Keycode code) const;
};

struct KeyChoice {
  Keycode keycode = 0;
  bool shifted = false;  // the keysym sits at the shifted level
  friend bool operator==(const KeyChoice&, const KeyChoice&) = default;
};

// The key that produces `keysym` in keyboard group `group` (0 for the first), a plain level
// preferred over a shifted one and a lower keycode over a higher one. The Unicode keysym of a
// character beyond Latin-1 is also found as the legacy keysym of its script, which layouts
// of such scripts carry (Cyrillic pe is 0x6d0 on ru). A key with no shifted keysym shifts to
// the upper case of its letter, as the core protocol defines. The core map shows two groups;
// a later group is looked up as the first. Keycodes other processes borrowed are passed over.
std::optional<KeyChoice> find_key(const KeyboardMap& map, Keysym keysym, unsigned group = 0);

// The named key whose keysym the plain level of find_key's key carries: what pressing that
// key for `keysym` is, whichever level it types (a key with BackSpace and a character).
// Absent when no key has `keysym` (a borrowed keycode is no named key) or its key is unnamed.
std::optional<NamedKey> named_key_pressed_for(const KeyboardMap& map, Keysym keysym, unsigned group = 0);

// The keyboard group in a core state mask (bits 13 and 14 on servers with XKB).
unsigned group_of_state(std::uint16_t state);

// Keycodes with no keysym at all, no modifier and not borrowed by another process, highest
// first (low keycodes are the ones hardware and other tools tend to claim).
std::vector<Keycode> spare_keycodes(const KeyboardMap& map);

// Rows of consecutive keycodes, as one ChangeKeyboardMapping writes them.
struct RowRun {
  Keycode first = 0;
  std::uint8_t count = 0;
  std::vector<Keysym> keysyms;  // `count` rows of the map's width, as `map` has them
  friend bool operator==(const RowRun&, const RowRun&) = default;
};

// The rows of `codes` in `map`, as few runs as consecutive keycodes allow, lowest first.
std::vector<RowRun> row_runs(const KeyboardMap& map, std::vector<Keycode> codes);

// Button clicks for a line scroll, one per line: content down is button 5, up 4, right 7,
// left 6.
struct ButtonClicks {
  std::uint8_t button = 0;
  std::uint32_t count = 0;
  friend bool operator==(const ButtonClicks&, const ButtonClicks&) = default;
};
ButtonClicks scroll_clicks(ScrollAxis axis, std::int32_t lines);

}  // namespace zelvan::x11

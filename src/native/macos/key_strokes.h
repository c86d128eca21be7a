// How the macOS back end presses a key: the keyboard events of one key going down or up, and
// the flags each carries. A character that its key types only with Shift gets a Shift press
// of its own around it, as a person types '?', so that applications see the character and
// Cmd+? arrives as Cmd+Shift+/ rather than Cmd+/.
#pragma once

#include <cstdint>
#include <vector>

#include "native/macos/key_code_search.h"

namespace zelvan::macos {

// One keyboard event: the virtual key, its direction and its whole flags word.
struct KeyEvent {
  std::uint16_t code = 0;
  bool down = false;
  std::uint64_t flags = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// A key as the back end presses it, kept until its release so that the release matches.
struct KeyStroke {
  std::uint16_t code = 0;
  bool adds_shift = false;  // a Shift press goes down before the key and up after it
  bool keypad = false;      // its events carry the numeric-pad flag, as a hardware keypad's do
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// A named key: its code alone.
KeyStroke named_key_stroke(std::uint16_t code);

// The key of a character: with a Shift press of its own when the key needs Shift and no Shift
// is down yet (`shift_down`: the keyboard holds Shift, or an earlier stroke added one).
KeyStroke character_stroke(const KeyMatch& match, bool shift_down);

// The flags a stroke's added Shift puts on every event while the stroke is down.
std::uint64_t added_shift_flags(const KeyStroke& stroke);

// The events of `stroke` going down (its Shift first) or up (its Shift last). `flags` is the
// word of the keyboard as the key's own event finds it, without this stroke's additions.
std::vector<KeyEvent> stroke_events(const KeyStroke& stroke, bool down, std::uint64_t flags);

}  // namespace zelvan::macos

// What the macOS string, scroll and pointer events carry for the neutral text, scroll and
// move posts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "native/desktop.h"

namespace zelvan::macos {

// The UTF-16 strings of the keyboard events that type `text`: at most 20 units each (a
// keyboard event cuts off the rest), never between the halves of a surrogate pair, and one
// empty string for empty text. A line break at the start follows a zero-width space, since
// the text system misreads a string event that begins with one.
std::vector<std::u16string> string_event_units(std::u32string_view text);

// How many characters of `text` the first `events` strings of string_event_units carry: what
// went out when the next one could not be made.
std::size_t scalars_in_events(std::u32string_view text, std::size_t events);

// A line scroll event: one wheel for vertical scrolls, two for horizontal ones, counted the
// other way round from the content (a positive wheel scrolls the content up or left).
struct ScrollWheels {
  std::uint32_t wheel_count = 1;
  std::int32_t wheel1 = 0;
  std::int32_t wheel2 = 0;
  friend bool operator==(const ScrollWheels&, const ScrollWheels&) = default;
};
ScrollWheels line_scroll_wheels(ScrollAxis axis, std::int32_t lines);

// The movement deltas of a moved or dragged event, from where the back end's previous event
// put the pointer: some applications read these rather than the position. Exact, since two
// 32-bit coordinates differ by less than 2^33.
struct PointerDelta {
  std::int64_t dx = 0;
  std::int64_t dy = 0;
  friend bool operator==(const PointerDelta&, const PointerDelta&) = default;
};
PointerDelta pointer_delta(PointerLocation from, PointerLocation to);

}  // namespace zelvan::macos

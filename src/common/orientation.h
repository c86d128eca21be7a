// How a capture's rows lie against the picture its user sees, shared by the captures of every
// back end and the image pipeline that turns them while it reads them. A display that is turned
// (a monitor on its side) may be captured in the orientation its hardware scans out.
#pragma once

#include <cstdint>

namespace zelvan {

// The picture is the capture turned clockwise by a number of quarter turns, then, when
// mirrored, mirrored left to right. The value's low two bits are the quarter turns and its
// third bit the mirror.
enum class Orientation : std::uint8_t {
  upright,
  turned_90,
  turned_180,
  turned_270,
  mirrored,
  turned_90_mirrored,
  turned_180_mirrored,
  turned_270_mirrored,
};

// A quarter turn either way: the picture's width is the capture's height and the other way round.
constexpr bool turns_sideways(Orientation o) { return (static_cast<unsigned>(o) & 1u) != 0; }

// The picture's row y is the capture's row y: rows that arrive top first are the picture's
// top rows.
constexpr bool keeps_rows(Orientation o) {
  return o == Orientation::upright || o == Orientation::mirrored;
}

}  // namespace zelvan

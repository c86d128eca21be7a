// Device pixels per point of a macOS display, from its current display mode.
#pragma once

#include <cstdint>

namespace zelvan::macos {

// The mode's pixel width over the same mode's width in points (CGDisplayModeGetPixelWidth over
// CGDisplayModeGetWidth), in 32-bit float as the system reports scales. Not over the width of
// CGDisplayBounds, which on a rotated display is the mode's height. 0 for a display that
// reports no current mode (both widths 0); infinite for a mode of no point width.
float mode_scale_factor(std::uint64_t mode_pixel_width, std::uint64_t mode_point_width);

}  // namespace zelvan::macos

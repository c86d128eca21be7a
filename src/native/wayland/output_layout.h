// The compositor's outputs as the display list and as the frame of absolute pointer motion:
// pure rules, unit-tested without a compositor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/desktop.h"

namespace zelvan::wayland {

// One output in the compositor's layout: its logical rectangle (xdg-output) and its current
// mode in pixels as the hardware scans it out, before the output's transform.
struct OutputRecord {
  std::string name;  // "" when the compositor gives none
  Rect logical;
  std::int32_t mode_width = 0;
  std::int32_t mode_height = 0;
  std::int32_t transform = 0;  // wl_output.transform: odd values turn the output by 90 degrees
  friend bool operator==(const OutputRecord&, const OutputRecord&) = default;
};

// How a screencopy frame of an output with wl_output.transform `transform` lies against what
// the output shows. The frame is in the output's buffer orientation, into which the compositor
// turned the picture counter-clockwise by the transform's angle after mirroring it for the
// flipped ones; so the picture is the frame turned clockwise, then mirrored.
Orientation capture_orientation(std::int32_t transform);

// Wayland has no primary output. The one at layout position 0,0 is taken, since compositors
// put their first output there and global points then equal layout coordinates; without one,
// the first output. Outputs without area never count. Absent when there is no output.
std::optional<std::size_t> primary_output(const std::vector<OutputRecord>& outputs);

// The outputs with area, in the compositor's order, as displays with origins relative to the
// primary's top-left; the scale factor is the pixel width over the logical width.
std::vector<DisplayInfo> layout_displays(const std::vector<OutputRecord>& outputs);

// The outputs `layout_displays` keeps, in its order: display id i is entry i.
std::vector<std::size_t> displayed_outputs(const std::vector<OutputRecord>& outputs);

// Absolute pointer motion is given as a fraction of the bounding box of all outputs.
struct AbsoluteMotion {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t x_extent = 0;
  std::uint32_t y_extent = 0;
  friend bool operator==(const AbsoluteMotion&, const AbsoluteMotion&) = default;
};

// The motion that puts the pointer at `to` (global points), held inside the bounding box;
// absent without outputs.
std::optional<AbsoluteMotion> absolute_motion(PointerLocation to,
                                              const std::vector<OutputRecord>& outputs);

}  // namespace zelvan::wayland

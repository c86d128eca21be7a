// A display's geometry from its bounds in points and the pixel width of its current mode, and
// the name of a display the system leaves unnamed.
#pragma once

#include <cstdint>
#include <string>

#include "native/desktop.h"

namespace zelvan {

// Fills position, size, scale factor and physical size; name, index and primary flag are the
// caller's. The scale factor is computed in 32-bit float, as the system reports it.
DisplayInfo display_geometry(double x, double y, double width, double height,
                             std::uint64_t mode_pixel_width);

// The same with the scale factor given, for a system whose display mode has its own width in
// points (it differs from the bounds' width on a rotated display).
DisplayInfo scaled_display_geometry(double x, double y, double width, double height,
                                    float scale_factor);

// "Unknown Monitor {id}": the name of a display the system gives no name for.
std::string fallback_display_name(std::uint32_t display_id);

}  // namespace zelvan

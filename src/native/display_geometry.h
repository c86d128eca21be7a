// A display's geometry from its bounds in points and the pixel width of its current mode.
#pragma once

#include <cstdint>

#include "native/desktop.h"

namespace zelvan {

// Fills position, size, scale factor and physical size; name, index and primary flag are the
// caller's. The scale factor is computed in 32-bit float, as the system reports it.
DisplayInfo display_geometry(double x, double y, double width, double height,
                             std::uint64_t mode_pixel_width);

}  // namespace zelvan

// Colour conversion between pipeline stages.
#pragma once

#include "server/image/image.h"

namespace zelvan {

// Keeps red, green and blue of every pixel and drops alpha, without blending: a pixel
// with alpha 0 keeps its colour. Works in place on the moved-in buffer.
RgbImage drop_alpha(RgbaImage&& image);

}  // namespace zelvan

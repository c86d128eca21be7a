// The image half of a screenshot: the captured frame in, the PNG bytes out.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "server/image/image.h"

namespace zelvan {

// Resamples the frame to width × height when that differs from its size, drops alpha and
// encodes the result as PNG. Each stage releases its input as soon as it has its output,
// so the frame is freed before the PNG is made.
std::expected<std::vector<std::uint8_t>, std::string> screenshot_png(RgbaImage frame,
                                                                     std::uint32_t width,
                                                                     std::uint32_t height);

}  // namespace zelvan

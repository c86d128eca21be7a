#include "server/image/screenshot_png.h"

#include <utility>

#include "server/image/colour.h"
#include "server/image/png.h"
#include "server/image/resample.h"

namespace zelvan {

std::expected<std::vector<std::uint8_t>, std::string> screenshot_png(RgbaImage frame,
                                                                     std::uint32_t width,
                                                                     std::uint32_t height) {
  if (frame.width != width || frame.height != height) {
    frame = resample_tent(frame, width, height);  // the captured pixels are released here
  }
  return encode_png(drop_alpha(std::move(frame)));
}

}  // namespace zelvan

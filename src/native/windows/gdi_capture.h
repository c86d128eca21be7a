// What a part of the virtual desktop shows, by GDI: BitBlt from the screen into a top-down
// 32-bit DIB section kept between captures, read in place as B,G,R,X rows.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "native/desktop.h"

namespace zelvan::windows {

class GdiCapturer {
 public:
  GdiCapturer();
  GdiCapturer(const GdiCapturer&) = delete;
  GdiCapturer& operator=(const GdiCapturer&) = delete;
  ~GdiCapturer();

  // `area` in virtual-desktop pixels.
  std::expected<CapturedImage, std::string> capture(const Rect& area);
  // Gives the kept section back; a capture still held keeps its own until it is dropped.
  void release();

  struct Section;

 private:
  std::shared_ptr<Section> section_;
};

}  // namespace zelvan::windows

// What one monitor of the root window shows, as a CapturedImage of B,G,R,X rows read where
// the X server put them: MIT-SHM into a segment kept between captures when the server can
// share memory with us, in bands whose rows the capture hands out as they arrive; plain
// GetImage otherwise.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "native/desktop.h"
#include "native/x11/display_layout.h"
#include "native/x11/x11_session.h"

namespace zelvan::x11 {

class SharedSegment;

class Capturer {
 public:
  Capturer();
  Capturer(const Capturer&) = delete;
  Capturer& operator=(const Capturer&) = delete;
  ~Capturer();

  std::expected<CapturedImage, std::string> capture(const Session& session, const Rect& area);

  // Detaches the kept segment (on `current`, when it is the connection that attached it).
  void release(const Session* current);

  // A part of the root window.
  struct Area {
    std::int16_t x = 0, y = 0;
    std::uint16_t width = 0, height = 0;
  };

 private:
  // Nothing when the server cannot share memory with us.
  std::optional<std::expected<CapturedImage, std::string>> capture_shared(const Session& session,
                                                                         const Area& area);

  std::shared_ptr<SharedSegment> segment_;
};

}  // namespace zelvan::x11

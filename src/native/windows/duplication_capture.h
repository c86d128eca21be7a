// What a monitor shows, by DXGI Desktop Duplication: the GPU's own copy of the output, read
// back through a staging texture. Where the system does not offer it (before Windows 8, in a
// remote session without a GPU, under Wine, which answers E_NOTIMPL) or for a monitor it
// cannot serve (a turned one, an HDR format, an output of another adapter), it says so, and
// GDI captures instead.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "native/desktop.h"

namespace zelvan::windows {

class DuplicationCapturer {
 public:
  DuplicationCapturer();
  DuplicationCapturer(const DuplicationCapturer&) = delete;
  DuplicationCapturer& operator=(const DuplicationCapturer&) = delete;
  ~DuplicationCapturer();

  // The monitor whose desktop rectangle is `area`; none where duplication cannot serve it.
  std::optional<CapturedImage> capture(const Rect& area);
  // Ends the duplication and gives its textures back; the next capture makes them anew.
  void release();

  struct Output;

 private:
  std::unique_ptr<Output> output_;
  // The system answered that it has no duplication at all: it is not asked again.
  bool unavailable_ = false;
};

}  // namespace zelvan::windows

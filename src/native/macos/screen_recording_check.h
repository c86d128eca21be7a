// Whether this process may record the screen. CGPreflightScreenCaptureAccess is reported to
// say no to command-line children whose captures work, so its no is put to ScreenCaptureKit
// once: whether it hands this process the shareable content. That answer then stands for the
// life of the process, as the preflight's own first answer does.
#pragma once

#include <functional>
#include <optional>

namespace zelvan::macos {

class ScreenRecordingCheck {
 public:
  // `preflight` is the system's check; `content_shared` asks ScreenCaptureKit and says
  // whether the content came without an error.
  ScreenRecordingCheck(std::function<bool()> preflight, std::function<bool()> content_shared);

  // The preflight's yes, else ScreenCaptureKit's answer, asked the first time it is needed.
  bool granted();

 private:
  std::function<bool()> preflight_;
  std::function<bool()> content_shared_;
  std::optional<bool> content_answer_;
};

}  // namespace zelvan::macos

#include "native/macos/screen_recording_check.h"

#include <utility>

namespace zelvan::macos {

ScreenRecordingCheck::ScreenRecordingCheck(std::function<bool()> preflight,
                                           std::function<bool()> content_shared)
    : preflight_(std::move(preflight)), content_shared_(std::move(content_shared)) {}

bool ScreenRecordingCheck::granted() {
  if (preflight_()) return true;
  if (!content_answer_) content_answer_ = content_shared_();
  return *content_answer_;
}

}  // namespace zelvan::macos

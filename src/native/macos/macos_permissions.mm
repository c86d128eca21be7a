// Permissions: Screen Recording through CoreGraphics and, where its preflight says no,
// ScreenCaptureKit; Accessibility through the trust check of ApplicationServices. Every answer
// is the system's own; macOS answers the Screen Recording check from what it decided when the
// process first asked, and ScreenCaptureKit is asked once.
#include <ApplicationServices/ApplicationServices.h>
#include <CoreGraphics/CoreGraphics.h>
#include <unistd.h>

#include "native/macos/cf_owned.h"
#include "native/macos/macos_services.h"
#include "native/macos/screen_recording_check.h"

namespace zelvan::macos {
namespace {

// The trust check with the prompt option set to `prompt`. Without the options dictionary the
// check runs without prompting.
bool trusted_for_accessibility(bool prompt) {
  const void* keys[] = {kAXTrustedCheckOptionPrompt};
  const void* values[] = {prompt ? kCFBooleanTrue : kCFBooleanFalse};
  const CFOwned<CFDictionaryRef> options(CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                                            &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks));
  return AXIsProcessTrustedWithOptions(options.get()) != 0;
}

}  // namespace

// One check for the process, since it keeps ScreenCaptureKit's answer.
bool screen_recording_granted() {
  static ScreenRecordingCheck check([] { return CGPreflightScreenCaptureAccess(); },
                                    [] { return screen_capture_content_shared(); });
  return check.granted();
}

bool request_screen_recording() { return CGRequestScreenCaptureAccess(); }

// The same answer as AXIsProcessTrusted, and the form the input controller asks at creation.
bool accessibility_granted() { return trusted_for_accessibility(false); }

bool request_accessibility() { return trusted_for_accessibility(true); }

// The window server shows other applications' window titles to a process as soon as it may
// record the screen, while the check above keeps its first answers: titles without the check
// mean a grant that only a restart makes usable.
bool screen_recording_pending_restart() {
  if (screen_recording_granted()) return false;
  return shows_other_applications_titles(window_list_entries(), static_cast<std::uint32_t>(getpid()));
}

}  // namespace zelvan::macos

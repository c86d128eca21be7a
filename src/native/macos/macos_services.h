// The macOS desktop services, one file per job: displays (macos_displays.mm), capture
// (macos_capture.mm), input (macos_input.mm), windows (macos_windows.mm), permissions
// (macos_permissions.mm) and the run-loop turn they share (macos_run_loop.mm). MacDesktop
// (macos_desktop.mm) routes the Desktop interface to them. Plain C++, so that every file of
// the back end can include it.
//
// Every call here runs on the main thread, where the request loop runs: the input-source
// calls and keyboard-event creation end the process off it on macOS 14 and later, and AppKit
// expects it.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/desktop.h"
#include "native/macos/window_list.h"

namespace zelvan::macos {

// Lets the main run loop handle the work that is pending, without waiting. AppKit and the
// input-source calls keep the frontmost application, the screens and the keyboard layout up
// to date from notifications that only a run loop delivers, and nothing else turns this
// process's run loop; so this runs before each of them is read.
void handle_pending_notifications();

std::expected<std::vector<std::uint32_t>, std::string> active_display_ids();
std::expected<std::vector<DisplayInfo>, std::string> list_displays();
std::expected<CapturedImage, std::string> capture_display(std::uint32_t display_id);
// Whether ScreenCaptureKit hands this process the shareable content without an error: its
// answer to whether the process may capture.
bool screen_capture_content_shared();

// The window server's on-screen list, front-most first, as read; empty when it gives none.
std::vector<std::optional<WindowListEntry>> window_list_entries();
std::vector<WindowRecord> enumerate_windows();
// The bundle identifier of the running application with `pid`, or empty when it has none.
std::string bundle_identifier_of(std::uint32_t pid);

bool screen_recording_granted();
bool accessibility_granted();
bool request_screen_recording();
bool request_accessibility();
bool screen_recording_pending_restart();

std::expected<std::unique_ptr<InputBackend>, std::string> open_input();

}  // namespace zelvan::macos

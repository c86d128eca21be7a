// The macOS desktop services, one file per job: displays (macos_displays.mm), capture
// (macos_capture.mm), input (macos_input.mm), windows (macos_windows.mm) and permissions
// (macos_permissions.mm). MacDesktop (macos_desktop.mm) routes the Desktop interface to them.
// Plain C++, so that every file of the back end can include it.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "native/desktop.h"

namespace zelvan::macos {

std::expected<std::vector<std::uint32_t>, std::string> active_display_ids();
std::expected<std::vector<DisplayInfo>, std::string> list_displays();
std::expected<CapturedImage, std::string> capture_display(std::uint32_t display_id);

std::vector<WindowRecord> enumerate_windows();

bool screen_recording_granted();
bool accessibility_granted();
bool request_screen_recording();
bool request_accessibility();

std::expected<std::unique_ptr<InputBackend>, std::string> open_input();

}  // namespace zelvan::macos

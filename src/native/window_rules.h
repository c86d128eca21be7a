// From the raw per-window entries a platform delivers to the WindowRecords the window tools
// report: filters, fallbacks, saturating conversions, the minimized and focused rules.
// The macOS and X11 back ends both feed this code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/desktop.h"

namespace zelvan {

struct RectD {
  double x = 0, y = 0, width = 0, height = 0;
};

// One window-list entry; an absent member is an entry the platform did not supply or
// could not read. Integers are as read, before any range check.
struct RawWindowEntry {
  std::optional<std::string> name;        // window title
  std::optional<std::string> owner_name;  // application name
  std::optional<std::int64_t> sharing_state;
  std::optional<std::int64_t> number;  // window id
  std::optional<std::int64_t> owner_pid;
  std::optional<RectD> bounds;  // global points
  std::optional<bool> is_onscreen;
};

struct WindowContext {
  std::vector<RectD> active_displays;  // bounds, in the system's order
  std::optional<RectD> main_display;
  std::optional<std::int64_t> frontmost_pid;  // absent when unavailable
};

// `entries` may hold empty slots (null entries of the list), which are skipped.
std::vector<WindowRecord> build_window_records(const std::vector<std::optional<RawWindowEntry>>& entries,
                                               const WindowContext& context);

}  // namespace zelvan

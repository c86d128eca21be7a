// The window server's window list, as CoreGraphics gives it, read into the records the
// window tools report: which entries are application windows, how an id listed twice
// resolves, and the 32-bit reads of its numbers. Plain C++, so that every platform tests it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/desktop.h"
#include "native/window_rules.h"

namespace zelvan::macos {

// One dictionary of the list; an absent member is one the dictionary did not supply or
// could not be read. Integers are as read, before any range check.
struct WindowListEntry {
  std::optional<std::string> name;        // window title
  std::optional<std::string> owner_name;  // application name
  std::optional<std::int64_t> sharing_state;
  std::optional<std::int64_t> number;  // window id
  std::optional<std::int64_t> owner_pid;
  std::optional<RectD> bounds;  // global points
  std::optional<bool> is_onscreen;
  std::optional<std::int64_t> layer;  // the window level
  // The owning application's bundle identifier, when it has one (the Window Server has none).
  std::optional<std::string> owner_bundle_id;
};

// `list` front-most first; its empty slots (items that are no dictionary) are skipped.
std::vector<WindowRecord> window_records(const std::vector<std::optional<WindowListEntry>>& list,
                                         const WindowContext& context);

// Whether the list shows the title of a window of another application than the process with
// `own_pid`: the window server shows those only to a process it lets record the screen. The
// system's own owners (the Dock, Control Center, the Window Server, ...) do not count, nor
// empty titles.
bool shows_other_applications_titles(const std::vector<std::optional<WindowListEntry>>& list,
                                     std::uint32_t own_pid);

}  // namespace zelvan::macos

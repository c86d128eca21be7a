// From what a back end reads of its top-level windows to the WindowRecords the window tools
// report: the filters, saturating conversions and the minimized and focused rules that every
// desktop shares. Each back end first turns its own window list into WindowEntry values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/desktop.h"

namespace zelvan {

// Bounds that no real desktop reaches, so that a client that lists one window thousands of
// times, or names it with megabytes, cannot make the list huge: windows listed, and bytes of
// UTF-8 in a title and in an application name (cut at a character boundary).
inline constexpr std::size_t kMaxListedWindows = 500;
inline constexpr std::size_t kMaxTitleBytes = 1024;
inline constexpr std::size_t kMaxAppNameBytes = 256;

struct RectD {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const RectD&, const RectD&) = default;
};

// A display's bounds as the rules take them.
constexpr RectD as_rect_d(const Rect& r) {
  return {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
          static_cast<double>(r.height)};
}

// One top-level window as its back end read it; an absent member could not be read.
struct WindowEntry {
  std::uint32_t id = 0;
  std::string title;
  std::string app;
  std::optional<std::uint32_t> pid;
  std::optional<RectD> bounds;  // global points
  std::optional<bool> on_screen;
};

// Which windows count as focused.
enum class FocusScope {
  // Every window of the frontmost process, where the system brings applications to the front;
  // `frontmost_window` decides only for windows whose pid is unknown.
  application,
  // Exactly `frontmost_window`, and none while it is absent, where the system gives the input
  // focus to one window whatever process owns it.
  window,
};

struct WindowContext {
  std::vector<RectD> active_displays;  // bounds, in the system's order
  std::optional<RectD> main_display;
  std::optional<std::int64_t> frontmost_pid;  // absent when unavailable
  // The id of the window the system names active.
  std::optional<std::uint32_t> frontmost_window;
  FocusScope focus_scope = FocusScope::application;
  // Whether windows under the minimum size are dropped: true where such windows are the
  // system's helpers. False where every window is an application's whatever its size: a
  // tiling compositor may leave one a few pixels, and some report no geometry (0 x 0).
  bool drops_small_windows = true;
};

// `entries` front-most first; the records keep their order. An id listed again is the window
// its first entry described, listed or not; after kMaxListedWindows records the rest go.
std::vector<WindowRecord> build_window_records(const std::vector<WindowEntry>& entries,
                                               const WindowContext& context);

}  // namespace zelvan

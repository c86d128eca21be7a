#include "native/window_rules.h"

#include <string_view>
#include <unordered_set>

#include "common/numeric.h"

namespace zelvan {
namespace {

constexpr std::uint32_t kMinimumSide = 20;

// The longest start of valid UTF-8 `text` with at most `max_bytes` bytes that ends between
// two characters.
std::string utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t end = max_bytes;
  // A character has at most three continuation bytes (10xxxxxx) after its first one.
  for (int step = 0; step < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++step) {
    --end;
  }
  return std::string(text.substr(0, end));
}

bool contains_point(const RectD& r, double px, double py) {
  return px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
}

bool intersects(const RectD& a, const RectD& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

// The display a window belongs to: the first active display holding its centre or
// overlapping it, else the main display.
std::optional<RectD> display_of(const RectD& window, const WindowContext& context) {
  const double cx = window.x + window.width / 2;
  const double cy = window.y + window.height / 2;
  for (const RectD& display : context.active_displays) {
    if (contains_point(display, cx, cy) || intersects(display, window)) return display;
  }
  return context.main_display;
}

// Off screen and not filling its display. Anything that cannot be read counts as not
// minimized.
bool is_minimized(const WindowEntry& entry, const WindowContext& context) {
  if (!entry.on_screen || *entry.on_screen || !entry.bounds) return false;
  const std::optional<RectD> display = display_of(*entry.bounds, context);
  if (!display) return false;
  const bool maximised =
      saturating_cast<std::uint32_t>(entry.bounds->width) >= saturating_cast<std::uint32_t>(display->width) &&
      saturating_cast<std::uint32_t>(entry.bounds->height) >= saturating_cast<std::uint32_t>(display->height);
  return !maximised;
}

// Is the focused window, or belongs to the frontmost application. There, without both ids the
// system's own word on the window decides; without that either there is nothing to tell the
// windows apart, and every window counts as focused.
bool is_focused(const WindowEntry& entry, const WindowContext& context) {
  if (context.focus_scope == FocusScope::window) return context.frontmost_window == entry.id;
  if (entry.pid && context.frontmost_pid) return *entry.pid == *context.frontmost_pid;
  if (context.frontmost_window) return entry.id == *context.frontmost_window;
  return !entry.pid && !context.frontmost_pid;
}

// The record of one entry, or nothing when it is no window to list.
std::optional<WindowRecord> record_of(const WindowEntry& entry, const WindowContext& context) {
  WindowRecord record;
  record.id = entry.id;
  record.title = utf8_prefix(entry.title, kMaxTitleBytes);
  record.app = utf8_prefix(entry.app, kMaxAppNameBytes);
  if (entry.bounds) {
    record.bounds.width = saturating_cast<std::uint32_t>(entry.bounds->width);
    record.bounds.height = saturating_cast<std::uint32_t>(entry.bounds->height);
  }
  if (record.title.empty() && record.app.empty()) return std::nullopt;
  if (context.drops_small_windows &&
      (record.bounds.width < kMinimumSide || record.bounds.height < kMinimumSide)) {
    return std::nullopt;
  }
  record.pid = entry.pid.value_or(0);
  if (entry.bounds) {
    record.bounds.x = saturating_cast<std::int32_t>(entry.bounds->x);
    record.bounds.y = saturating_cast<std::int32_t>(entry.bounds->y);
  }
  record.minimized = is_minimized(entry, context);
  record.focused = is_focused(entry, context);
  return record;
}

}  // namespace

std::vector<WindowRecord> build_window_records(const std::vector<WindowEntry>& entries,
                                               const WindowContext& context) {
  std::vector<WindowRecord> records;
  std::unordered_set<std::uint32_t> seen;
  for (const WindowEntry& entry : entries) {
    if (records.size() == kMaxListedWindows) break;
    if (!seen.insert(entry.id).second) continue;
    if (auto record = record_of(entry, context)) records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace zelvan

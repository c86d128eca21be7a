#include "native/window_rules.h"

#include <array>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "common/numeric.h"

namespace zelvan {
namespace {

// A 32-bit read succeeds when the value fits 32 bits of either signedness, as a platform
// number holding an int32 or a uint32 does; anything wider is unreadable, never wrapped.
bool fits_32_bits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::uint32_t>::max();
}

// Window numbers and process ids are unsigned on every platform (CGWindowID, XID, pids), so
// a negative one is unreadable too, rather than becoming a huge id.
std::optional<std::uint32_t> read_unsigned_32(const std::optional<std::int64_t>& value) {
  if (!value || *value < 0 || !fits_32_bits(*value)) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Owners whose windows are parts of the system's own interface, never application windows.
constexpr std::array<std::string_view, 7> kExcludedOwners = {
    "Dock",           "Spotlight",      "Window Server",      "WindowManager",
    "Control Center", "SystemUIServer", "Notification Center"};

constexpr std::uint32_t kMinimumSide = 20;

// The id of an entry that passes the first filter, or nothing when the entry is skipped.
std::optional<std::uint32_t> first_pass_id(const RawWindowEntry& entry) {
  if (!entry.name || !entry.owner_name) return std::nullopt;
  if (*entry.name == "StatusIndicator" && *entry.owner_name == "Window Server") return std::nullopt;
  if (!entry.sharing_state || !fits_32_bits(*entry.sharing_state) || *entry.sharing_state == 0) {
    return std::nullopt;
  }
  return read_unsigned_32(entry.number);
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
bool is_minimized(const RawWindowEntry& entry, const WindowContext& context) {
  if (!entry.is_onscreen || *entry.is_onscreen || !entry.bounds) return false;
  const std::optional<RectD> display = display_of(*entry.bounds, context);
  if (!display) return false;
  const bool maximised =
      saturating_cast<std::uint32_t>(entry.bounds->width) >= saturating_cast<std::uint32_t>(display->width) &&
      saturating_cast<std::uint32_t>(entry.bounds->height) >= saturating_cast<std::uint32_t>(display->height);
  return !maximised;
}

// Belongs to the frontmost application. When neither id can be read there is nothing to
// tell the windows apart, and every window counts as focused.
bool is_focused(const RawWindowEntry& entry, const WindowContext& context) {
  const std::optional<std::uint32_t> owner = read_unsigned_32(entry.owner_pid);
  if (owner && context.frontmost_pid) return *owner == *context.frontmost_pid;
  return !owner && !context.frontmost_pid;
}

// The record of a first-pass survivor, or nothing when the second filter drops it.
std::optional<WindowRecord> second_pass(std::uint32_t id, const RawWindowEntry& entry,
                                        const WindowContext& context) {
  WindowRecord record;
  record.id = id;
  record.title = entry.name.value_or("");
  record.app = entry.owner_name.value_or("");
  if (entry.bounds) {
    record.width = saturating_cast<std::uint32_t>(entry.bounds->width);
    record.height = saturating_cast<std::uint32_t>(entry.bounds->height);
  }
  if (record.title.empty() && record.app.empty()) return std::nullopt;
  if (record.width < kMinimumSide || record.height < kMinimumSide) return std::nullopt;
  for (std::string_view excluded : kExcludedOwners) {
    if (record.app == excluded) return std::nullopt;
  }
  record.pid = read_unsigned_32(entry.owner_pid).value_or(0);
  if (entry.bounds) {
    record.x = saturating_cast<std::int32_t>(entry.bounds->x);
    record.y = saturating_cast<std::int32_t>(entry.bounds->y);
  }
  record.minimized = is_minimized(entry, context);
  record.focused = is_focused(entry, context);
  return record;
}

}  // namespace

std::vector<WindowRecord> build_window_records(
    const std::vector<std::optional<RawWindowEntry>>& entries, const WindowContext& context) {
  // One snapshot stands in for a fresh lookup per attribute: each id is read from the first
  // surviving entry that carries it, so an id listed twice resolves to its first entry both
  // times, as a lookup by id would.
  std::vector<std::uint32_t> ids;
  std::unordered_map<std::uint32_t, const RawWindowEntry*> first_entry_of;
  for (const auto& slot : entries) {
    if (!slot) continue;
    const std::optional<std::uint32_t> id = first_pass_id(*slot);
    if (!id) continue;
    ids.push_back(*id);
    first_entry_of.try_emplace(*id, &*slot);
  }

  std::vector<WindowRecord> records;
  for (std::uint32_t id : ids) {
    if (auto record = second_pass(id, *first_entry_of.at(id), context)) {
      records.push_back(std::move(*record));
    }
  }
  return records;
}

}  // namespace zelvan

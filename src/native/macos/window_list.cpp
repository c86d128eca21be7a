#include "native/macos/window_list.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace zelvan::macos {
namespace {

// A 32-bit read succeeds when the value fits 32 bits of either signedness, as a CFNumber
// holding an int32 or a uint32 does; anything wider is unreadable, never wrapped.
bool fits_32_bits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::uint32_t>::max();
}

// Window numbers (CGWindowID) are unsigned and process ids never negative, so a negative one
// is unreadable too, rather than becoming a huge id.
std::optional<std::uint32_t> read_unsigned_32(const std::optional<std::int64_t>& value) {
  if (!value || *value < 0 || !fits_32_bits(*value)) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Owners whose windows are parts of the system's own interface, never application windows,
// by bundle identifier: the owner names are localised ("제어 센터" is Control Center on a
// Korean system). Bundle identifiers compare without regard to case, as the system's do.
constexpr std::array<std::string_view, 6> kSystemBundleIds = {
    "com.apple.dock",          "com.apple.Spotlight",      "com.apple.WindowManager",
    "com.apple.controlcenter", "com.apple.systemuiserver", "com.apple.notificationcenterui"};

// By name only for an owner without a bundle identifier: the Window Server is no application,
// and an application that has quit since the list was made can no longer be asked.
constexpr std::array<std::string_view, 7> kSystemOwnerNames = {
    "Dock",           "Spotlight",      "Window Server",      "WindowManager",
    "Control Center", "SystemUIServer", "Notification Center"};

bool same_ascii_letters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::ranges::equal(a, b, {}, lower, lower);
}

bool is_system_owner(const WindowListEntry& entry) {
  if (entry.owner_bundle_id) {
    return std::ranges::any_of(kSystemBundleIds, [&](std::string_view id) {
      return same_ascii_letters(id, *entry.owner_bundle_id);
    });
  }
  return entry.owner_name &&
         std::ranges::find(kSystemOwnerNames, *entry.owner_name) != kSystemOwnerNames.end();
}

// The menu bar's level (kCGMainMenuWindowLevel). From it up lie the menu bar, its status items
// (which belong to their applications, not to the system's owners), pop-up menus, overlays
// and the screen saver: none of them a window to list or focus.
constexpr std::int64_t kMenuBarLayer = 24;

bool is_above_application_windows(const WindowListEntry& entry) {
  return entry.layer && *entry.layer >= kMenuBarLayer;
}

// The id of an entry that passes the first filter, or nothing when the entry is skipped.
std::optional<std::uint32_t> first_pass_id(const WindowListEntry& entry) {
  if (!entry.name || !entry.owner_name) return std::nullopt;
  if (*entry.name == "StatusIndicator" && *entry.owner_name == "Window Server") return std::nullopt;
  if (!entry.sharing_state || !fits_32_bits(*entry.sharing_state) || *entry.sharing_state == 0) {
    return std::nullopt;
  }
  return read_unsigned_32(entry.number);
}

// The application windows of the list in the desktop's common terms, in list order.
std::vector<WindowEntry> window_entries(const std::vector<std::optional<WindowListEntry>>& list) {
  // One snapshot stands in for a fresh lookup per attribute: each id is read from the first
  // surviving entry that carries it, so an id listed twice resolves to its first entry both
  // times, as a lookup by id would.
  std::vector<std::uint32_t> ids;
  std::unordered_map<std::uint32_t, const WindowListEntry*> first_entry_of;
  for (const auto& slot : list) {
    if (!slot) continue;
    const std::optional<std::uint32_t> id = first_pass_id(*slot);
    if (!id) continue;
    ids.push_back(*id);
    first_entry_of.try_emplace(*id, &*slot);
  }

  std::vector<WindowEntry> entries;
  for (std::uint32_t id : ids) {
    const WindowListEntry& entry = *first_entry_of.at(id);
    // The first pass let through only entries that carry both names.
    if (is_system_owner(entry) || is_above_application_windows(entry)) continue;
    entries.push_back({.id = id,
                       .title = *entry.name,
                       .app = *entry.owner_name,
                       .pid = read_unsigned_32(entry.owner_pid),
                       .bounds = entry.bounds,
                       .on_screen = entry.is_onscreen});
  }
  return entries;
}

}  // namespace

std::vector<WindowRecord> window_records(const std::vector<std::optional<WindowListEntry>>& list,
                                         const WindowContext& context) {
  return build_window_records(window_entries(list), context);
}

bool shows_other_applications_titles(const std::vector<std::optional<WindowListEntry>>& list,
                                     std::uint32_t own_pid) {
  return std::ranges::any_of(list, [own_pid](const std::optional<WindowListEntry>& slot) {
    if (!slot || !slot->name || slot->name->empty() || !slot->owner_name) return false;
    const std::optional<std::uint32_t> pid = read_unsigned_32(slot->owner_pid);
    return pid && *pid != own_pid && !is_system_owner(*slot);
  });
}

}  // namespace zelvan::macos

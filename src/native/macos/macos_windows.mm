// Windows: the on-screen window list of CoreGraphics read into entries for the portable
// window-list rules, with the display bounds and the frontmost application they need, and the
// bundle identifiers that activation prefers to names.
#import <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/macos/cf_owned.h"
#include "native/macos/macos_services.h"
#include "native/window_rules.h"

namespace zelvan::macos {
namespace {

// Each reader gives nothing when the entry is missing, of another type or unreadable.
CFTypeRef entry_of(CFDictionaryRef window, CFStringRef key, CFTypeID type) {
  CFTypeRef value = CFDictionaryGetValue(window, key);
  return value != nullptr && CFGetTypeID(value) == type ? value : nullptr;
}

std::optional<std::string> string_entry(CFDictionaryRef window, CFStringRef key) {
  CFTypeRef value = entry_of(window, key, CFStringGetTypeID());
  if (value == nullptr) return std::nullopt;
  return utf8_of(static_cast<CFStringRef>(value));
}

std::optional<std::int64_t> int32_entry(CFDictionaryRef window, CFStringRef key) {
  CFTypeRef value = entry_of(window, key, CFNumberGetTypeID());
  std::int32_t number = 0;
  if (value == nullptr ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number)) {
    return std::nullopt;
  }
  return number;
}

std::optional<RectD> bounds_entry(CFDictionaryRef window) {
  CFTypeRef value = entry_of(window, kCGWindowBounds, CFDictionaryGetTypeID());
  CGRect bounds = CGRectZero;
  if (value == nullptr ||
      !CGRectMakeWithDictionaryRepresentation(static_cast<CFDictionaryRef>(value), &bounds)) {
    return std::nullopt;
  }
  return RectD{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

std::optional<bool> bool_entry(CFDictionaryRef window, CFStringRef key) {
  CFTypeRef value = entry_of(window, key, CFBooleanGetTypeID());
  if (value == nullptr) return std::nullopt;
  return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) != 0;
}

WindowListEntry read_entry(CFDictionaryRef window) {
  WindowListEntry entry;
  entry.name = string_entry(window, kCGWindowName);
  entry.owner_name = string_entry(window, kCGWindowOwnerName);
  entry.sharing_state = int32_entry(window, kCGWindowSharingState);
  entry.number = int32_entry(window, kCGWindowNumber);
  entry.owner_pid = int32_entry(window, kCGWindowOwnerPID);
  entry.bounds = bounds_entry(window);
  entry.is_onscreen = bool_entry(window, kCGWindowIsOnscreen);
  entry.layer = int32_entry(window, kCGWindowLayer);
  return entry;
}

RectD rect_of(CGRect rect) {
  return RectD{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// The process id of the frontmost application, absent when the workspace names none. The
// workspace learns of a change through a notification, so pending ones are handled first.
std::optional<std::int64_t> frontmost_pid() {
  handle_pending_notifications();
  @autoreleasepool {
    NSRunningApplication* frontmost = [[NSWorkspace sharedWorkspace] frontmostApplication];
    if (frontmost == nil) return std::nullopt;
    return static_cast<std::int64_t>([frontmost processIdentifier]);
  }
}

// Without the display list no window can be matched to its display, so none is counted as
// minimized; the main display stands in only for windows on no listed display.
WindowContext window_context() {
  WindowContext context;
  if (const auto ids = active_display_ids()) {
    for (const std::uint32_t display_id : *ids) {
      context.active_displays.push_back(rect_of(CGDisplayBounds(display_id)));
    }
    context.main_display = rect_of(CGDisplayBounds(CGMainDisplayID()));
  }
  context.frontmost_pid = frontmost_pid();
  return context;
}

}  // namespace

std::vector<std::optional<WindowListEntry>> window_list_entries() {
  std::vector<std::optional<WindowListEntry>> entries;
  // Several windows share an owner: its bundle identifier is asked for once.
  std::unordered_map<std::int64_t, std::string> bundle_ids;
  const CFOwned<CFArrayRef> list(CGWindowListCopyWindowInfo(
      kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, kCGNullWindowID));
  if (!list) return entries;
  const CFIndex count = CFArrayGetCount(list.get());
  entries.reserve(static_cast<std::size_t>(count));
  for (CFIndex i = 0; i < count; ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(list.get(), i);
    if (item == nullptr || CFGetTypeID(item) != CFDictionaryGetTypeID()) {
      entries.push_back(std::nullopt);
      continue;
    }
    WindowListEntry entry = read_entry(static_cast<CFDictionaryRef>(item));
    if (entry.owner_pid && *entry.owner_pid > 0) {
      auto [known, added] = bundle_ids.try_emplace(*entry.owner_pid);
      if (added) known->second = bundle_identifier_of(static_cast<std::uint32_t>(*entry.owner_pid));
      if (!known->second.empty()) entry.owner_bundle_id = known->second;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<WindowRecord> enumerate_windows() {
  return window_records(window_list_entries(), window_context());
}

std::string bundle_identifier_of(std::uint32_t pid) {
  @autoreleasepool {
    NSRunningApplication* application =
        [NSRunningApplication runningApplicationWithProcessIdentifier:static_cast<pid_t>(pid)];
    NSString* identifier = [application bundleIdentifier];
    return identifier != nil ? utf8_of((__bridge CFStringRef)identifier) : std::string();
  }
}

}  // namespace zelvan::macos

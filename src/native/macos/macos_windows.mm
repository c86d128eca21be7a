// Windows: the on-screen window list of CoreGraphics read into raw entries for the portable
// window rules, with the display bounds and the frontmost application they need.
#import <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cstdint>
#include <optional>
#include <string>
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

RawWindowEntry read_entry(CFDictionaryRef window) {
  RawWindowEntry entry;
  entry.name = string_entry(window, kCGWindowName);
  entry.owner_name = string_entry(window, kCGWindowOwnerName);
  entry.sharing_state = int32_entry(window, kCGWindowSharingState);
  entry.number = int32_entry(window, kCGWindowNumber);
  entry.owner_pid = int32_entry(window, kCGWindowOwnerPID);
  entry.bounds = bounds_entry(window);
  entry.is_onscreen = bool_entry(window, kCGWindowIsOnscreen);
  return entry;
}

RectD rect_of(CGRect rect) {
  return RectD{rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

// The process id of the frontmost application, from the workspace's active-application
// record, which is looked up when asked; absent when the record or its value is missing.
std::optional<std::int64_t> frontmost_pid() {
  @autoreleasepool {
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
    NSDictionary* active = [[NSWorkspace sharedWorkspace] activeApplication];
#pragma clang diagnostic pop
    id value = [active valueForKey:@"NSApplicationProcessIdentifier"];
    if (![value isKindOfClass:[NSNumber class]]) return std::nullopt;
    NSNumber* pid = value;
    return [pid intValue];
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

std::vector<WindowRecord> enumerate_windows() {
  std::vector<std::optional<RawWindowEntry>> entries;
  const CFOwned<CFArrayRef> list(CGWindowListCopyWindowInfo(
      kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, kCGNullWindowID));
  if (list) {
    const CFIndex count = CFArrayGetCount(list.get());
    entries.reserve(static_cast<std::size_t>(count));
    for (CFIndex i = 0; i < count; ++i) {
      CFTypeRef item = CFArrayGetValueAtIndex(list.get(), i);
      if (item == nullptr || CFGetTypeID(item) != CFDictionaryGetTypeID()) {
        entries.push_back(std::nullopt);
        continue;
      }
      entries.push_back(read_entry(static_cast<CFDictionaryRef>(item)));
    }
  }
  return build_window_records(entries, window_context());
}

}  // namespace zelvan::macos

// Displays: the active display list, their geometry from CoreGraphics and their names from
// AppKit's screens.
#import <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>

#include <algorithm>
#include <string>

#include "native/display_geometry.h"
#include "native/macos/cf_owned.h"
#include "native/macos/display_scale.h"
#include "native/macos/macos_services.h"

namespace zelvan::macos {
namespace {

// The current mode's pixels per point; 0 when the display reports no current mode.
float current_mode_scale(CGDirectDisplayID display_id) {
  const CFOwned<CGDisplayModeRef> mode(CGDisplayCopyDisplayMode(display_id));
  if (!mode) return mode_scale_factor(0, 0);
  return mode_scale_factor(CGDisplayModeGetPixelWidth(mode.get()),
                           CGDisplayModeGetWidth(mode.get()));
}

// The localized name of the screen whose NSScreenNumber is the display. A screen without a
// readable number ends the search, since the screens after it cannot be trusted to match.
std::string display_name(CGDirectDisplayID display_id) {
  @autoreleasepool {
    for (NSScreen* screen in [NSScreen screens]) {
      id number = [[screen deviceDescription] objectForKey:@"NSScreenNumber"];
      if (![number isKindOfClass:[NSNumber class]]) break;
      NSNumber* screen_number = number;
      if ([screen_number unsignedIntValue] == display_id) {
        return utf8_of((__bridge CFStringRef)[screen localizedName]);
      }
    }
  }
  return fallback_display_name(display_id);
}

}  // namespace

std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() {
  CGDirectDisplayID ids[kMaxDisplays] = {};
  std::uint32_t count = 0;
  const CGError error = CGGetActiveDisplayList(kMaxDisplays, ids, &count);
  if (error != kCGErrorSuccess) {
    return std::unexpected("CGGetActiveDisplayList failed: CGError(" +
                           std::to_string(static_cast<int>(error)) + ")");
  }
  count = std::min(count, kMaxDisplays);
  return std::vector<std::uint32_t>(ids, ids + count);
}

std::expected<std::vector<DisplayInfo>, std::string> list_displays() {
  const auto ids = active_display_ids();
  if (!ids) return std::unexpected("cannot list displays: " + ids.error());
  // AppKit updates its screens from a notification after a display change.
  handle_pending_notifications();
  std::vector<DisplayInfo> displays;
  displays.reserve(ids->size());
  for (std::size_t index = 0; index < ids->size(); ++index) {
    const CGDirectDisplayID display_id = (*ids)[index];
    const CGRect bounds = CGDisplayBounds(display_id);
    DisplayInfo info = scaled_display_geometry(bounds.origin.x, bounds.origin.y, bounds.size.width,
                                               bounds.size.height, current_mode_scale(display_id));
    info.name = display_name(display_id);
    info.index = index;
    info.is_primary = CGDisplayIsMain(display_id) != 0;
    displays.push_back(std::move(info));
  }
  return displays;
}

}  // namespace zelvan::macos

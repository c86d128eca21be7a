// Input: posts the primitive CoreGraphics events the portable InputController asks for, all
// from one private event source and at the HID event tap, and reads the pointer, the buttons,
// the double-click interval and the keyboard layout.
#import <AppKit/AppKit.h>
#include <Carbon/Carbon.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/numeric.h"
#include "common/utf16.h"
#include "native/key_code_search.h"
#include "native/macos/cf_owned.h"
#include "native/macos/macos_services.h"
#include "native/permissions.h"

namespace zelvan::macos {
namespace {

// The system-defined event subtype of media keys (NX_SUBTYPE_AUX_CONTROL_BUTTONS).
constexpr short kMediaKeySubtype = 8;

// A keyboard event's Unicode string is cut off after this many UTF-16 units.
constexpr std::size_t kMaxUnicodeStringUnits = 20;

void stamp_and_post(CGEventRef event, std::uint64_t flags) {
  CGEventSetFlags(event, static_cast<CGEventFlags>(flags));
  CGEventPost(kCGHIDEventTap, event);
}

class MacInputBackend final : public InputBackend {
 public:
  MacInputBackend(CFOwned<CGEventSourceRef> source, CGDirectDisplayID main_display)
      : source_(std::move(source)), main_display_(main_display) {}

  // The pointer location counts y upwards from the bottom of the main display.
  PointerLocation pointer_location() override {
    @autoreleasepool {
      const NSPoint location = [NSEvent mouseLocation];
      const auto main_height = static_cast<std::int64_t>(CGDisplayPixelsHigh(main_display_));
      const std::int64_t y = main_height - saturating_cast<std::int32_t>(location.y);
      return {saturating_cast<std::int32_t>(location.x),
              saturating_cast<std::int32_t>(static_cast<double>(y))};
    }
  }

  unsigned pressed_buttons() override {
    @autoreleasepool {
      return static_cast<unsigned>([NSEvent pressedMouseButtons]);
    }
  }

  double double_click_interval_seconds() override {
    @autoreleasepool {
      return [NSEvent doubleClickInterval];
    }
  }

  std::uint16_t key_code_for_character(char32_t c) override {
    const CFOwned<TISInputSourceRef> source(TISCopyCurrentKeyboardLayoutInputSource());
    if (!source) return 0;
    const auto layout_data = static_cast<CFDataRef>(
        TISGetInputSourceProperty(source.get(), kTISPropertyUnicodeKeyLayoutData));
    if (layout_data == nullptr) return 0;
    const auto* layout = reinterpret_cast<const UCKeyboardLayout*>(CFDataGetBytePtr(layout_data));
    const UInt32 keyboard_type = LMGetKbdType();
    return find_key_code(c, [layout, keyboard_type](std::uint16_t key_code, bool shift) {
      // UCKeyTranslate takes the Carbon modifier bits shifted down by 8.
      const UInt32 modifiers = shift ? ((shiftKey >> 8) & 0xFF) : 0;
      UInt32 dead_key_state = 0;
      UniChar units[4] = {};
      UniCharCount length = 0;
      const OSStatus status =
          UCKeyTranslate(layout, key_code, kUCKeyActionDown, modifiers, keyboard_type,
                         kUCKeyTranslateNoDeadKeysMask, &dead_key_state, 4, &length, units);
      if (status != noErr) return std::u16string();
      return std::u16string(reinterpret_cast<const char16_t*>(units), length);
    });
  }

  bool post_pointer_move(std::int32_t x, std::int32_t y, PointerMoveKind kind,
                         std::uint64_t flags) override {
    CGEventType type = kCGEventMouseMoved;
    CGMouseButton button = kCGMouseButtonLeft;
    switch (kind) {
      case PointerMoveKind::moved:
        break;
      case PointerMoveKind::left_dragged:
        type = kCGEventLeftMouseDragged;
        break;
      case PointerMoveKind::right_dragged:
        type = kCGEventRightMouseDragged;
        button = kCGMouseButtonRight;
        break;
    }
    const CFOwned<CGEventRef> event(
        CGEventCreateMouseEvent(source_.get(), type, CGPointMake(x, y), button));
    if (!event) return false;
    stamp_and_post(event.get(), flags);
    return true;
  }

  bool post_mouse_button(MouseButton button, bool down, std::int64_t click_state,
                         PointerLocation at, std::uint64_t flags) override {
    CGEventType type = down ? kCGEventLeftMouseDown : kCGEventLeftMouseUp;
    CGMouseButton cg_button = kCGMouseButtonLeft;
    switch (button) {
      case MouseButton::left:
        break;
      case MouseButton::right:
        type = down ? kCGEventRightMouseDown : kCGEventRightMouseUp;
        cg_button = kCGMouseButtonRight;
        break;
      case MouseButton::middle:
        type = down ? kCGEventOtherMouseDown : kCGEventOtherMouseUp;
        cg_button = kCGMouseButtonCenter;
        break;
    }
    const CFOwned<CGEventRef> event(
        CGEventCreateMouseEvent(source_.get(), type, CGPointMake(at.x, at.y), cg_button));
    if (!event) return false;
    CGEventSetIntegerValueField(event.get(), kCGMouseEventClickState, click_state);
    if (button == MouseButton::middle) {
      CGEventSetIntegerValueField(event.get(), kCGMouseEventButtonNumber, 2);
    }
    stamp_and_post(event.get(), flags);
    return true;
  }

  bool post_scroll_lines(std::int32_t wheel1, std::optional<std::int32_t> wheel2,
                         std::uint64_t flags) override {
    const std::uint32_t wheel_count = wheel2 ? 2 : 1;
    const CFOwned<CGEventRef> event(CGEventCreateScrollWheelEvent2(
        source_.get(), kCGScrollEventUnitLine, wheel_count, wheel1, wheel2.value_or(0), 0));
    if (!event) return false;
    stamp_and_post(event.get(), flags);
    return true;
  }

  bool post_key(const InputKey&, std::uint16_t key_code, bool down, std::uint64_t flags) override {
    const CFOwned<CGEventRef> event(
        CGEventCreateKeyboardEvent(source_.get(), static_cast<CGKeyCode>(key_code), down));
    if (!event) return false;
    stamp_and_post(event.get(), flags);
    return true;
  }

  bool post_media_key(NamedKey, bool down, std::int64_t data1) override {
    @autoreleasepool {
      // Media-key events carry the key state (0x0A down, 0x0B up) in their flags word too.
      const NSEventModifierFlags state = down ? 0xA00 : 0xB00;
      NSEvent* event = [NSEvent otherEventWithType:NSEventTypeSystemDefined
                                          location:NSZeroPoint
                                     modifierFlags:state
                                         timestamp:0
                                      windowNumber:0
                                           context:nil
                                           subtype:kMediaKeySubtype
                                             data1:static_cast<NSInteger>(data1)
                                             data2:-1];
      // The CGEvent belongs to the NSEvent; it is posted while the NSEvent lives.
      CGEventRef cg_event = event != nil ? [event CGEvent] : nullptr;
      if (cg_event == nullptr) return false;
      CGEventPost(kCGHIDEventTap, cg_event);
      return true;
    }
  }

  // Text longer than one event carries goes out as several events, split between characters,
  // so that nothing is cut off. Empty text still posts its one (empty) event.
  bool post_unicode_string(const std::u16string& text) override {
    for (const std::u16string_view piece : split_utf16(text, kMaxUnicodeStringUnits)) {
      const CFOwned<CGEventRef> event(CGEventCreateKeyboardEvent(source_.get(), 0, true));
      if (!event) return false;
      CGEventKeyboardSetUnicodeString(event.get(), static_cast<UniCharCount>(piece.size()),
                                      reinterpret_cast<const UniChar*>(piece.data()));
      stamp_and_post(event.get(), 0);
    }
    return true;
  }

 private:
  CFOwned<CGEventSourceRef> source_;
  CGDirectDisplayID main_display_;
};

}  // namespace

std::expected<std::unique_ptr<InputBackend>, std::string> open_input() {
  CFOwned<CGEventSourceRef> source(CGEventSourceCreate(kCGEventSourceStatePrivate));
  if (!source) {
    return std::unexpected(
        input_permission_text("no connection could be established: (failed creating event source)"));
  }
  return std::make_unique<MacInputBackend>(std::move(source), CGMainDisplayID());
}

}  // namespace zelvan::macos

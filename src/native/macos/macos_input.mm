// Input: turns the neutral posts of the portable InputController into CoreGraphics events,
// all from one private event source and at the HID event tap, and reads the pointer, the
// buttons, the double-click interval and the keyboard layouts. The rules of what each event
// carries (flags word, key codes, media-key data, string events, wheels, deltas) are plain C++
// beside this file.
//
// Main thread only: the input-source calls (TIS…) and the creation of keyboard events end the
// process when made off the main thread on macOS 14 and later. The request loop runs on the
// main thread and is single-threaded; it must stay so.
#import <AppKit/AppKit.h>
#include <Carbon/Carbon.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/numeric.h"
#include "native/macos/cf_owned.h"
#include "native/macos/event_payloads.h"
#include "native/macos/key_code_search.h"
#include "native/macos/key_codes.h"
#include "native/macos/macos_services.h"
#include "native/macos/modifier_flags.h"
#include "native/permissions.h"

namespace zelvan::macos {
namespace {

// The system-defined event subtype of media keys (NX_SUBTYPE_AUX_CONTROL_BUTTONS).
constexpr short kMediaKeySubtype = 8;

constexpr const char* kNoKeyForCharacter =
    "no key of the current or the ASCII-capable keyboard layout types this character";

// A keyboard event from a private source carries keyboard type 0, which some applications
// read as an unknown keyboard; it gets the type of the keyboard the system knows.
void set_keyboard_type(CGEventRef event) {
  if (CGEventGetIntegerValueField(event, kCGKeyboardEventKeyboardType) == 0) {
    CGEventSetIntegerValueField(event, kCGKeyboardEventKeyboardType, LMGetKbdType());
  }
}

void stamp_and_post(CGEventRef event, std::uint64_t flags) {
  CGEventSetFlags(event, static_cast<CGEventFlags>(flags));
  CGEventPost(kCGHIDEventTap, event);
}

PostOutcome stamp_and_post(const CFOwned<CGEventRef>& event, const KeyboardState& keyboard,
                           const char* failure) {
  if (!event) return std::unexpected(failure);
  stamp_and_post(event.get(), modifier_flags_word(keyboard));
  return {};
}

// The text that key `key_code` of `layout` types, with or without Shift.
std::u16string translate_key(const UCKeyboardLayout* layout, UInt32 keyboard_type,
                             std::uint16_t key_code, bool shift) {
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
}

// The translator of an input source's keyboard layout, or nothing when the source carries no
// Unicode layout data. The source must outlive the translator.
std::optional<KeyTranslator> translator_of(TISInputSourceRef source) {
  if (source == nullptr) return std::nullopt;
  const auto layout_data =
      static_cast<CFDataRef>(TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData));
  if (layout_data == nullptr) return std::nullopt;
  const auto* layout = reinterpret_cast<const UCKeyboardLayout*>(CFDataGetBytePtr(layout_data));
  const UInt32 keyboard_type = LMGetKbdType();
  return KeyTranslator([layout, keyboard_type](std::uint16_t code, bool shift) {
    return translate_key(layout, keyboard_type, code, shift);
  });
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

  // Each moved or dragged event carries its deltas from where this back end's previous event
  // put the pointer (from the system's location before the first), since some applications
  // read the deltas rather than the position.
  PostOutcome post_pointer_move(PointerLocation to, std::optional<MouseButton> dragging,
                                const KeyboardState& keyboard) override {
    CGEventType type = kCGEventMouseMoved;
    CGMouseButton button = kCGMouseButtonLeft;
    if (dragging == MouseButton::left) {
      type = kCGEventLeftMouseDragged;
    } else if (dragging == MouseButton::right) {
      type = kCGEventRightMouseDragged;
      button = kCGMouseButtonRight;
    } else if (dragging == MouseButton::middle) {
      type = kCGEventOtherMouseDragged;
      button = kCGMouseButtonCenter;
    }
    const CFOwned<CGEventRef> event(
        CGEventCreateMouseEvent(source_.get(), type, CGPointMake(to.x, to.y), button));
    if (!event) return std::unexpected(kMoveEventFailed);
    const PointerDelta delta = pointer_delta(last_position_ ? *last_position_ : pointer_location(), to);
    CGEventSetIntegerValueField(event.get(), kCGMouseEventDeltaX, delta.dx);
    CGEventSetIntegerValueField(event.get(), kCGMouseEventDeltaY, delta.dy);
    last_position_ = to;
    return stamp_and_post(event, keyboard, kMoveEventFailed);
  }

  PostOutcome post_mouse_button(MouseButton button, bool down, std::int64_t click_count,
                                PointerLocation at, const KeyboardState& keyboard) override {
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
    if (!event) return std::unexpected(kButtonEventFailed);
    CGEventSetIntegerValueField(event.get(), kCGMouseEventClickState, click_count);
    if (button == MouseButton::middle) {
      CGEventSetIntegerValueField(event.get(), kCGMouseEventButtonNumber, 2);
    }
    last_position_ = at;
    return stamp_and_post(event, keyboard, kButtonEventFailed);
  }

  PostOutcome post_scroll(ScrollAxis axis, std::int32_t lines, const KeyboardState& keyboard) override {
    const ScrollWheels wheels = line_scroll_wheels(axis, lines);
    const CFOwned<CGEventRef> event(CGEventCreateScrollWheelEvent2(
        source_.get(), kCGScrollEventUnitLine, wheels.wheel_count, wheels.wheel1, wheels.wheel2, 0));
    return stamp_and_post(event, keyboard, kScrollEventFailed);
  }

  PostOutcome post_key(const InputKey& key, bool down, const KeyboardState& keyboard) override {
    const std::optional<std::uint16_t> code = key_code(key);
    if (!code) return std::unexpected(kNoKeyForCharacter);
    const CFOwned<CGEventRef> event(
        CGEventCreateKeyboardEvent(source_.get(), static_cast<CGKeyCode>(*code), down));
    if (event) set_keyboard_type(event.get());
    return stamp_and_post(event, keyboard, down ? kKeyDownEventFailed : kKeyUpEventFailed);
  }

  PostOutcome post_media_key(NamedKey key, bool down) override {
    const char* failure = down ? kMediaKeyDownEventFailed : kMediaKeyUpEventFailed;
    const std::optional<std::int64_t> type = media_key_type(key);
    if (!type) return std::unexpected(failure);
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
                                             data1:static_cast<NSInteger>(media_key_data1(*type, down))
                                             data2:-1];
      // The CGEvent belongs to the NSEvent; it is posted while the NSEvent lives.
      CGEventRef cg_event = event != nil ? [event CGEvent] : nullptr;
      if (cg_event == nullptr) return std::unexpected(failure);
      CGEventPost(kCGHIDEventTap, cg_event);
      return {};
    }
  }

  std::optional<NamedKey> named_key_for(char32_t c) override {
    return named_key_for_character(c, keyboard_layouts().translators);
  }

  // Keyboard events with a Unicode string and no modifier flags; key code 0, down only. The
  // text travels in the event's string, which the receiving application reads as the typed
  // characters, so the layout and the input method in use are not consulted for it.
  TextOutcome post_text(std::u32string_view text) override {
    const std::vector<std::u16string> strings = string_event_units(text);
    for (std::size_t i = 0; i < strings.size(); ++i) {
      const std::u16string& units = strings[i];
      const CFOwned<CGEventRef> event(CGEventCreateKeyboardEvent(source_.get(), 0, true));
      if (!event) return std::unexpected(TextCutShort{kTextEventFailed, scalars_in_events(text, i)});
      set_keyboard_type(event.get());
      CGEventKeyboardSetUnicodeString(event.get(), static_cast<UniCharCount>(units.size()),
                                      reinterpret_cast<const UniChar*>(units.data()));
      stamp_and_post(event.get(), 0);
    }
    return {};
  }

  // Key events go to the frontmost application, which takes them even with no window open
  // (its menus answer them), so there is always a receiver.
  KeyboardFocus keyboard_focus() override { return KeyboardFocus::window; }

 private:
  // The translators of the current keyboard layout and of the ASCII-capable one (an input
  // method such as Korean 2-Set types jamo with its letter keys). They read the layout data
  // of the two sources, which live as long as they do.
  struct KeyboardLayouts {
    CFOwned<TISInputSourceRef> current;
    CFOwned<TISInputSourceRef> ascii_capable;
    std::vector<KeyTranslator> translators;
  };
  static KeyboardLayouts keyboard_layouts() {
    // The current layout is kept up to date by notifications that only a run loop delivers.
    handle_pending_notifications();
    KeyboardLayouts layouts{CFOwned<TISInputSourceRef>(TISCopyCurrentKeyboardLayoutInputSource()),
                            CFOwned<TISInputSourceRef>(TISCopyCurrentASCIICapableKeyboardLayoutInputSource()),
                            {}};
    for (TISInputSourceRef source : {layouts.current.get(), layouts.ascii_capable.get()}) {
      if (std::optional<KeyTranslator> layout = translator_of(source)) layouts.translators.push_back(std::move(*layout));
    }
    return layouts;
  }

  // A named key's own code, or the one that types a character in the current keyboard layout,
  // else in the ASCII-capable one; nothing when neither has the character.
  static std::optional<std::uint16_t> key_code(const InputKey& key) {
    if (const NamedKey* named = std::get_if<NamedKey>(&key)) return virtual_key_code(*named);
    return find_key_code_in_layouts(std::get<char32_t>(key), keyboard_layouts().translators);
  }

  CFOwned<CGEventSourceRef> source_;
  CGDirectDisplayID main_display_;
  // Where this back end's latest move or button event put the pointer.
  std::optional<PointerLocation> last_position_;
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

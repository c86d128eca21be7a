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
#include "native/held_keys.h"
#include "native/macos/cf_owned.h"
#include "native/macos/event_payloads.h"
#include "native/macos/key_code_search.h"
#include "native/macos/key_codes.h"
#include "native/macos/key_strokes.h"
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

void post_with_flags(CGEventRef event, std::uint64_t flags) {
  CGEventSetFlags(event, static_cast<CGEventFlags>(flags));
  CGEventPost(kCGHIDEventTap, event);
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
  explicit MacInputBackend(CFOwned<CGEventSourceRef> source) : source_(std::move(source)) {}

  // A fresh event carries the pointer's location in global points, y downwards from the top of
  // the main display, whichever display has the menu bar now.
  PointerLocation pointer_location() override {
    const CFOwned<CGEventRef> event(CGEventCreate(nullptr));
    if (!event) return last_position_.value_or(PointerLocation{});
    const CGPoint location = CGEventGetLocation(event.get());
    return {saturating_cast<std::int32_t>(location.x), saturating_cast<std::int32_t>(location.y)};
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

  // A key goes up the way it went down, even after a layout switch; a key this back end did
  // not press goes up as its current layout has it, without a Shift of its own.
  PostOutcome post_key(const InputKey& key, bool down, const KeyboardState& keyboard) override {
    std::optional<KeyStroke> stroke;
    if (!down) {
      if (std::optional<HeldStroke> held = held_.take_latest(key)) stroke = held->stroke;
    }
    if (!stroke) stroke = key_stroke(key, keyboard, down);
    if (!stroke) return std::unexpected(kNoKeyForCharacter);
    // Every event is made before the first goes out, so that a failure leaves no Shift down.
    const std::vector<KeyEvent> key_events = stroke_events(*stroke, down, event_flags(keyboard));
    std::vector<CFOwned<CGEventRef>> events;
    for (const KeyEvent& key_event : key_events) {
      events.emplace_back(CGEventCreateKeyboardEvent(
          source_.get(), static_cast<CGKeyCode>(key_event.code), key_event.down));
      if (!events.back()) return std::unexpected(down ? kKeyDownEventFailed : kKeyUpEventFailed);
      set_keyboard_type(events.back().get());
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
      post_with_flags(events[i].get(), key_events[i].flags);
    }
    if (down) held_.add({key, *stroke});
    return {};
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

  // Keyboard events with a Unicode string and no modifier flags; key code 0, down only (whether
  // the system then counts key code 0 as held is for a Mac to show). The text travels in the
  // event's string, which the receiving application reads as the typed characters, so the
  // layout and the input method in use are not consulted for it.
  TextOutcome post_text(std::u32string_view text) override {
    const std::vector<std::u16string> strings = string_event_units(text);
    for (std::size_t i = 0; i < strings.size(); ++i) {
      const std::u16string& units = strings[i];
      const CFOwned<CGEventRef> event(CGEventCreateKeyboardEvent(source_.get(), 0, true));
      if (!event) return std::unexpected(TextCutShort{kTextEventFailed, scalars_in_events(text, i)});
      set_keyboard_type(event.get());
      CGEventKeyboardSetUnicodeString(event.get(), static_cast<UniCharCount>(units.size()),
                                      reinterpret_cast<const UniChar*>(units.data()));
      post_with_flags(event.get(), 0);
    }
    return {};
  }

  // Key events go to the frontmost application, which takes them even with no window open
  // (its menus answer them), so there is always a receiver.
  KeyboardFocus keyboard_focus() override { return KeyboardFocus::window; }

 private:
  // A key this back end holds down, and how it pressed it.
  struct HeldStroke {
    InputKey key;
    KeyStroke stroke;
  };

  // The flags of every event: the keyboard's, and the Shift that a held stroke added.
  std::uint64_t event_flags(const KeyboardState& keyboard) const {
    std::uint64_t flags = modifier_flags_word(keyboard);
    for (const HeldStroke& held : held_.in_press_order()) flags |= added_shift_flags(held.stroke);
    return flags;
  }

  PostOutcome stamp_and_post(const CFOwned<CGEventRef>& event, const KeyboardState& keyboard,
                             const char* failure) const {
    if (!event) return std::unexpected(failure);
    post_with_flags(event.get(), event_flags(keyboard));
    return {};
  }

  // A named key's own code, or the key that types a character in the current keyboard layout,
  // else in the ASCII-capable one; nothing when neither has the character. Going down, a
  // character that needs Shift gets a Shift press unless one is down already.
  std::optional<KeyStroke> key_stroke(const InputKey& key, const KeyboardState& keyboard,
                                      bool down) const {
    if (const NamedKey* named = std::get_if<NamedKey>(&key)) {
      const std::optional<std::uint16_t> code = virtual_key_code(*named);
      if (!code) return std::nullopt;
      return named_key_stroke(*code);
    }
    const std::optional<KeyMatch> match =
        find_key_in_layouts(std::get<char32_t>(key), keyboard_layouts().translators);
    if (!match) return std::nullopt;
    const bool shift_down = !down || (event_flags(keyboard) & kFlagShift) != 0;
    return character_stroke(*match, shift_down);
  }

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

  CFOwned<CGEventSourceRef> source_;
  // Where this back end's latest move or button event put the pointer.
  std::optional<PointerLocation> last_position_;
  HeldKeys<HeldStroke> held_;
};

}  // namespace

std::expected<std::unique_ptr<InputBackend>, std::string> open_input() {
  CFOwned<CGEventSourceRef> source(CGEventSourceCreate(kCGEventSourceStatePrivate));
  if (!source) {
    return std::unexpected(
        input_permission_text("no connection could be established: (failed creating event source)"));
  }
  return std::make_unique<MacInputBackend>(std::move(source));
}

}  // namespace zelvan::macos

#include "native/x11/x11_input.h"

#include <xcb/xtest.h>

#include <algorithm>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "native/held_keys.h"
#include "native/linux/shared/input_link.h"
#include "native/linux/shared/named_keysyms.h"
#include "native/x11/keysyms.h"
#include "native/x11/x11_displays.h"
#include "native/x11/x11_keyboard.h"
#include "native/x11/x11_windows.h"

namespace zelvan::x11 {
namespace {

// What GTK and Qt use when the desktop sets nothing else; X itself has no such setting.
constexpr double kDoubleClickSeconds = 0.4;

std::uint8_t x_button(MouseButton button) {
  switch (button) {
    case MouseButton::left: return 1;
    case MouseButton::middle: return 2;
    case MouseButton::right: return 3;
  }
  return 1;
}

std::int16_t to_int16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                            std::numeric_limits<std::int16_t>::max()));
}

Keysym keysym_of(const InputKey& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) return keysym_for_named_key(*named);
  return unicode_keysym(std::get<char32_t>(key));
}

class X11Input final : public InputBackend {
 public:
  explicit X11Input(std::shared_ptr<Connection> connection) : link_(std::move(connection)) {}

  ~X11Input() override {
    // Nothing the server holds down on our behalf outlives us, and borrowed keycodes go back.
    auto session = live_session();
    if (!session) return;
    for (const HeldKey& held : held_keys_.latest_first()) release_key(**session, held);
    for (std::uint8_t button : held_buttons_) fake(**session, XCB_BUTTON_RELEASE, button);
    keyboard_.give_back(**session);
    sync(**session);
  }

  PointerLocation pointer_location() override {
    auto session = link_.connection().session();
    if (!session) return {};
    auto pointer = query_pointer(**session);
    if (!pointer) return {};
    const Point offset = primary_offset_of(**session);
    return {(*pointer)->root_x - offset.x, (*pointer)->root_y - offset.y};
  }

  unsigned pressed_buttons() override {
    auto session = link_.connection().session();
    if (!session) return 0;
    auto pointer = query_pointer(**session);
    if (!pointer) return 0;
    const std::uint16_t mask = (*pointer)->mask;
    return ((mask & XCB_BUTTON_MASK_1) ? kLeftButtonBit : 0u) |
           ((mask & XCB_BUTTON_MASK_3) ? kRightButtonBit : 0u) |
           ((mask & XCB_BUTTON_MASK_2) ? kMiddleButtonBit : 0u);
  }

  double double_click_interval_seconds() override { return kDoubleClickSeconds; }

  // The server holds the modifiers itself, so the keyboard state the posts carry is not needed.
  PostOutcome post_pointer_move(PointerLocation to, std::optional<MouseButton>,
                                const KeyboardState&) override {
    auto session = posting_session();
    if (!session) return failed(kMoveEventFailed);
    const Session& s = **session;
    const Point offset = primary_offset_of(s);
    const std::int16_t root_x = to_int16(std::int64_t{to.x} + offset.x);
    const std::int16_t root_y = to_int16(std::int64_t{to.y} + offset.y);
    // Absolute motion in root coordinates; the server turns it into a drag when a button is down.
    xcb_test_fake_input(s.conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, s.root, root_x, root_y, 0);
    auto pointer = query_pointer(s);
    if (!pointer) return failed(kMoveEventFailed);
    // With several screens joined by Xinerama the server keeps XTEST motion on the pointer's
    // current screen; a warp crosses to the others.
    if ((*pointer)->root_x != root_x || (*pointer)->root_y != root_y) {
      xcb_warp_pointer(s.conn, XCB_WINDOW_NONE, s.root, 0, 0, 0, 0, root_x, root_y);
      return synced(s, kMoveEventFailed);
    }
    return {};
  }

  PostOutcome post_mouse_button(MouseButton button, bool down, std::int64_t, PointerLocation,
                                const KeyboardState&) override {
    // X clients count clicks themselves from the event times; the button goes where the pointer is.
    auto session = posting_session();
    if (!session) return failed(kButtonEventFailed);
    const std::uint8_t code = x_button(button);
    fake(**session, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, code);
    std::erase(held_buttons_, code);
    if (down) held_buttons_.push_back(code);
    return synced(**session, kButtonEventFailed);
  }

  PostOutcome post_scroll(ScrollAxis axis, std::int32_t lines, const KeyboardState&) override {
    auto session = posting_session();
    if (!session) return failed(kScrollEventFailed);
    const ButtonClicks clicks = scroll_clicks(axis, lines);
    for (std::uint32_t i = 0; i < clicks.count; ++i) {
      fake(**session, XCB_BUTTON_PRESS, clicks.button);
      fake(**session, XCB_BUTTON_RELEASE, clicks.button);
    }
    return synced(**session, kScrollEventFailed);
  }

  PostOutcome post_key(const InputKey& key, bool down, const KeyboardState&) override {
    return post_keysym_event(key, down, down ? kKeyDownEventFailed : kKeyUpEventFailed);
  }

  PostOutcome post_media_key(NamedKey key, bool down) override {
    return post_keysym_event(InputKey{key}, down,
                             down ? kMediaKeyDownEventFailed : kMediaKeyUpEventFailed);
  }

  // Without a server to ask, the press that follows fails as well.
  std::optional<NamedKey> named_key_for(char32_t c) override {
    auto session = link_.connection().session();
    if (!session || !keyboard_.refresh(**session)) return std::nullopt;
    return named_key_pressed_for(keyboard_.map(), unicode_keysym(c), group_of_state(keyboard_.state()));
  }

  // Focus None discards key events. PointerRoot, or the root itself, hands them to the window
  // under the pointer, so only a top-level window there receives them. Any other focus
  // window receives them. A server that does not answer leaves it unknown.
  KeyboardFocus keyboard_focus() override {
    auto session = link_.connection().session();
    if (!session) return KeyboardFocus::none_known;
    const Session& s = **session;
    auto focus = wait_reply(s, xcb_get_input_focus_reply, xcb_get_input_focus(s.conn));
    if (!focus || (*focus)->focus == XCB_NONE) return KeyboardFocus::none_known;
    if (window_manager_shows_no_active_client(s)) return KeyboardFocus::none_known;
    if ((*focus)->focus != XCB_INPUT_FOCUS_POINTER_ROOT && (*focus)->focus != s.root) {
      return KeyboardFocus::window;
    }
    auto pointer = query_pointer(s);
    if (!pointer || (*pointer)->child == XCB_NONE) return KeyboardFocus::none_known;
    return KeyboardFocus::window;
  }

  TextOutcome post_text(std::u32string_view text) override {
    auto session = posting_session();
    if (!session) return link_.text_cut_short(0, kTextEventFailed);
    const Session& s = **session;
    if (auto read = keyboard_.refresh(s); !read) return link_.text_cut_short(0, read.error());
    const std::uint16_t modifiers = keyboard_.state();
    // Text is typed as it is written: Caps Lock would invert its letters, so it is switched
    // off while typing and on again afterwards.
    const std::optional<Keycode> caps_lock =
        (modifiers & XCB_MOD_MASK_LOCK) != 0 ? plain_key(keysym_for_named_key(NamedKey::CapsLock))
                                             : std::nullopt;
    if (caps_lock) tap(s, *caps_lock);
    // Borrowed keycodes stay mapped after the text, for the next one; they go back when the
    // backend is closed.
    std::vector<Keysym> keysyms;
    for (char32_t c : text) keysyms.push_back(unicode_keysym(c));
    std::size_t sent = 0;
    std::optional<std::string> stopped;  // why a character could not be pressed
    for (; sent < text.size(); ++sent) {
      auto pressed = press_key(s, InputKey{text[sent]}, (modifiers & XCB_MOD_MASK_SHIFT) != 0,
                               std::span(keysyms).subspan(sent + 1));
      if (!pressed) {
        stopped = std::move(pressed.error());
        break;
      }
      release_key(s, *pressed);
    }
    if (caps_lock) tap(s, *caps_lock);
    const bool delivered = sync_events(s);
    if (stopped) return link_.text_cut_short(sent, *stopped);
    if (!delivered) return link_.text_cut_short(sent, kTextEventFailed);
    return {};
  }

 private:
  // A key the server holds down for us, and how it was pressed, so its release matches.
  struct HeldKey {
    InputKey key;
    Keycode code = 0;
    std::optional<Keycode> added_shift;
  };

  // The session of the server the held keys and buttons belong to, if it is still there.
  std::optional<Session*> live_session() {
    auto session = link_.connection().session();
    if (!session || !link_.holds_on(**session)) return std::nullopt;
    return *session;
  }

  std::optional<Session*> posting_session() {
    return link_.posting_session(linux_shared::any_session<Session>, [this] {
      held_keys_.clear();
      held_buttons_.clear();
    });
  }

  void fake(const Session& session, std::uint8_t type, std::uint8_t detail) {
    xcb_test_fake_input(session.conn, type, detail, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
  }

  std::expected<XcbPtr<xcb_query_pointer_reply_t>, std::string> query_pointer(const Session& session) {
    return wait_reply(session, xcb_query_pointer_reply, xcb_query_pointer(session.conn, session.root));
  }

  // The monitors change only with the display changes the session counts from its events, so
  // a move asks for them only after one.
  Point primary_offset_of(const Session& session) {
    const LayoutSeen seen{session.generation, session.display_changes};
    if (offset_ && offset_->first == seen) return offset_->second;
    auto monitors = query_monitors(session);
    if (!monitors) return Point{};
    offset_.emplace(seen, primary_offset(*monitors));
    return offset_->second;
  }

  void tap(const Session& session, Keycode code) {
    fake(session, XCB_KEY_PRESS, code);
    fake(session, XCB_KEY_RELEASE, code);
  }

  // Presses the key for `key`, with Shift when its keysym is at the shifted level and no
  // Shift is down already, so the client sees the character itself (for '+', 'A' …).
  // `upcoming` are the keysyms to be pressed next, for the keyboard to borrow ahead. Fails with
  // the keyboard's reason (no free keycode, a map change the server refused).
  std::expected<HeldKey, std::string> press_key(const Session& session, const InputKey& key,
                                                bool shift_down, std::span<const Keysym> upcoming = {}) {
    const Keysym keysym = keysym_of(key);
    auto choice = keyboard_.key_for(session, keysym, upcoming);
    if (!choice) return std::unexpected(std::move(choice.error()));
    HeldKey held{key, choice->keycode, std::nullopt};
    if (choice->shifted && !shift_down) {
      auto shift = plain_key(kShiftL);
      if (shift) {
        held.added_shift = shift;
      } else {
        // No Shift key to press: a borrowed keycode carries the keysym at every level.
        choice = keyboard_.borrow(session, keysym);
        if (!choice) return std::unexpected(std::move(choice.error()));
        held.code = choice->keycode;
      }
    }
    if (held.added_shift) fake(session, XCB_KEY_PRESS, *held.added_shift);
    fake(session, XCB_KEY_PRESS, held.code);
    keyboard_.note_event(held.code, true);
    return held;
  }

  void release_key(const Session& session, const HeldKey& held) {
    fake(session, XCB_KEY_RELEASE, held.code);
    keyboard_.note_event(held.code, false);
    if (held.added_shift) fake(session, XCB_KEY_RELEASE, *held.added_shift);
  }

  // A key that produces `keysym` unshifted, if the map has one (modifier keys are never borrowed:
  // a borrowed keycode is bound to no modifier).
  std::optional<Keycode> plain_key(Keysym keysym) const {
    auto choice = find_key(keyboard_.map(), keysym, group_of_state(keyboard_.state()));
    if (!choice || choice->shifted) return std::nullopt;
    return choice->keycode;
  }

  std::unexpected<std::string> failed(std::string_view fallback) const { return link_.failed(fallback); }

  // Waits until the server has handled the events sent so far.
  bool sync_events(const Session& session) {
    if (!sync(session)) return false;
    keyboard_.events_delivered();
    return true;
  }

  PostOutcome synced(const Session& session, std::string_view fallback) {
    if (!sync_events(session)) return failed(fallback);
    return {};
  }

  PostOutcome post_keysym_event(const InputKey& key, bool down, std::string_view fallback) {
    auto session = posting_session();
    if (!session) return failed(fallback);
    if (auto read = keyboard_.refresh(**session); !read) return failed(read.error());
    if (down) {
      auto held = press_key(**session, key, (keyboard_.state() & XCB_MOD_MASK_SHIFT) != 0);
      if (!held) return failed(held.error());
      held_keys_.add(*held);
    } else if (auto held = held_keys_.take_latest(key)) {
      // The latest press of this key is the one released; a key never pressed has nothing to release.
      release_key(**session, *held);
    }
    return synced(**session, fallback);
  }

  linux_shared::InputLink<Connection> link_;
  // The session generation and display change count an offset was read at.
  using LayoutSeen = std::pair<std::uint64_t, std::uint64_t>;
  std::optional<std::pair<LayoutSeen, Point>> offset_;
  Keyboard keyboard_;
  HeldKeys<HeldKey> held_keys_;
  std::vector<std::uint8_t> held_buttons_;
};

}  // namespace

std::expected<std::unique_ptr<InputBackend>, std::string> open_x11_input(
    std::shared_ptr<Connection> connection) {
  return linux_shared::open_input<X11Input>(std::move(connection), [](const Session& session)
                                                -> std::expected<void, std::string> {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(session.conn, &xcb_test_id);
    if (auto alive = check_connection(session); !alive) {
      return std::unexpected(linux_shared::no_connection_text(alive.error()));
    }
    if (xtest == nullptr || xtest->present == 0) {
      return std::unexpected(
          linux_shared::no_connection_text("X display " + session.display_name + " has no XTEST extension"));
    }
    return {};
  });
}

}  // namespace zelvan::x11

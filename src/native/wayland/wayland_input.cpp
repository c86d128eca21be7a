#include "native/wayland/wayland_input.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "native/held_keys.h"
#include "native/linux/shared/input_link.h"
#include "native/wayland/compositor_support.h"
#include "native/wayland/keymap.h"
#include "native/wayland/protocols/virtual-keyboard-unstable-v1-client.h"
#include "native/wayland/protocols/wlr-virtual-pointer-unstable-v1-client.h"

namespace zelvan::wayland {
namespace {

// What GTK and Qt use when the desktop sets nothing else, as on X11.
constexpr double kDoubleClickSeconds = 0.4;
// The axis value of one wheel step, as libinput reports a mouse wheel.
constexpr double kWheelStepValue = 15.0;

// A compositor without the virtual pointer and keyboard cannot take posts.
std::expected<void, std::string> devices_offered(const Session& session) {
  if (session.pointer() != nullptr && session.keyboard() != nullptr) return {};
  return std::unexpected(shortfall(Need::input, session.display_name(), session.interfaces()));
}

std::uint32_t evdev_button(MouseButton button) {
  switch (button) {
    case MouseButton::left: return BTN_LEFT;
    case MouseButton::right: return BTN_RIGHT;
    case MouseButton::middle: return BTN_MIDDLE;
  }
  return BTN_LEFT;
}

// Event times share one millisecond clock, which clients compare for double clicks.
std::uint32_t now_ms() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Random rather than the pid: processes in other pid namespaces (containers) may share the compositor.
std::string unique_keymap_tag() {
  std::random_device random;
  const std::uint64_t value = (std::uint64_t{random()} << 32) | random();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
  return std::string("zelvan-") + hex;
}

class WaylandInput final : public InputBackend {
 public:
  explicit WaylandInput(std::shared_ptr<Connection> connection) : link_(std::move(connection)) {}

  ~WaylandInput() override {
    // The devices outlive this object (they are the session's), so what they hold is let go.
    auto session = live_session();
    if (!session) return;
    for (const HeldKey& held : held_.latest_first()) {
      zwp_virtual_keyboard_v1_key((*session)->keyboard(), now_ms(), held.evdev, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    if (!held_.empty()) zwp_virtual_keyboard_v1_modifiers((*session)->keyboard(), 0, 0, 0, 0);
    for (MouseButton button : {MouseButton::left, MouseButton::right, MouseButton::middle}) {
      if ((buttons_ & button_bit(button)) == 0) continue;
      zwlr_virtual_pointer_v1_button((*session)->pointer(), now_ms(), evdev_button(button),
                                     WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame((*session)->pointer());
    }
    (void)(*session)->roundtrip();
  }

  // Wayland cannot be asked where the pointer is or which buttons are down: both are ours.
  PointerLocation pointer_location() override { return location_; }
  unsigned pressed_buttons() override { return buttons_; }
  double double_click_interval_seconds() override { return kDoubleClickSeconds; }

  PostOutcome post_pointer_move(PointerLocation to, std::optional<MouseButton>,
                                const KeyboardState&) override {
    auto session = posting_session();
    if (!session) return failed(kMoveEventFailed);
    const auto motion = absolute_motion(to, (*session)->output_records());
    if (!motion) return failed(kMoveEventFailed);
    zwlr_virtual_pointer_v1_motion_absolute((*session)->pointer(), now_ms(), motion->x, motion->y,
                                            motion->x_extent, motion->y_extent);
    zwlr_virtual_pointer_v1_frame((*session)->pointer());
    location_ = to;
    return delivered(**session, kMoveEventFailed);
  }

  PostOutcome post_mouse_button(MouseButton button, bool down, std::int64_t, PointerLocation,
                                const KeyboardState&) override {
    // Clients count clicks themselves from the event times; the button goes where the pointer is.
    auto session = posting_session();
    if (!session) return failed(kButtonEventFailed);
    zwlr_virtual_pointer_v1_button((*session)->pointer(), now_ms(), evdev_button(button),
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame((*session)->pointer());
    buttons_ = down ? (buttons_ | button_bit(button)) : (buttons_ & ~button_bit(button));
    return delivered(**session, kButtonEventFailed);
  }

  PostOutcome post_scroll(ScrollAxis axis, std::int32_t lines, const KeyboardState&) override {
    auto session = posting_session();
    if (!session) return failed(kScrollEventFailed);
    const std::uint32_t wl_axis =
        axis == ScrollAxis::vertical ? WL_POINTER_AXIS_VERTICAL_SCROLL : WL_POINTER_AXIS_HORIZONTAL_SCROLL;
    const int step = lines < 0 ? -1 : 1;
    // One frame per wheel step, as a wheel sends them.
    for (std::int64_t i = 0; i < std::abs(std::int64_t{lines}); ++i) {
      zwlr_virtual_pointer_v1_axis_source((*session)->pointer(), WL_POINTER_AXIS_SOURCE_WHEEL);
      zwlr_virtual_pointer_v1_axis_discrete((*session)->pointer(), now_ms(), wl_axis,
                                            wl_fixed_from_double(step * kWheelStepValue), step);
      zwlr_virtual_pointer_v1_frame((*session)->pointer());
    }
    return delivered(**session, kScrollEventFailed);
  }

  PostOutcome post_key(const InputKey& key, bool down, const KeyboardState& keyboard) override {
    return post_keysym(key, down, modifiers_of(keyboard), down ? kKeyDownEventFailed : kKeyUpEventFailed);
  }

  std::optional<NamedKey> named_key_for(char32_t c) override { return named_key_of_character(c); }

  PostOutcome post_media_key(NamedKey key, bool down) override {
    return post_keysym(InputKey{key}, down, modifiers_,
                       down ? kMediaKeyDownEventFailed : kMediaKeyUpEventFailed);
  }

  TextOutcome post_text(std::u32string_view text) override {
    auto session = posting_session();
    if (!session) return link_.text_cut_short(0, kTextEventFailed);
    Session& s = **session;
    // Text is typed as it is written: Caps Lock would invert its letters, so it is off while
    // the text goes, and back afterwards.
    const ModifierState typing{modifiers_.depressed, modifiers_.locked & ~kLockMask};
    std::vector<Keysym> keysyms;
    for (char32_t c : text) keysyms.push_back(keysym_of(InputKey{c}));
    const std::vector<Keysym> held = held_keysyms();
    std::size_t sent = 0;
    bool ok = true;
    for (std::size_t start = 0; start < keysyms.size() && ok;) {
      // As many characters as one keymap holds beside the held keys.
      std::size_t end = keysyms.size();
      while (end > start && !slots_.place(std::span(keysyms).subspan(start, end - start), held)) {
        end = start + (end - start) / 2;
      }
      if (end == start) {
        ok = false;
        break;
      }
      if (!send_keymap_if_changed(s)) {
        ok = false;
        break;
      }
      send_modifiers(s, typing);
      for (std::size_t i = start; i < end; ++i) {
        const auto code = slots_.keycode_of(keysyms[i]);
        if (!code) {
          ok = false;
          break;
        }
        zwp_virtual_keyboard_v1_key(s.keyboard(), now_ms(), *code - kEvdevOffset, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(s.keyboard(), now_ms(), *code - kEvdevOffset, WL_KEYBOARD_KEY_STATE_RELEASED);
        ++sent;
      }
      start = end;
    }
    send_modifiers(s, modifiers_);
    const bool handled = s.roundtrip().has_value();
    if (!ok || !handled) return link_.text_cut_short(sent, kTextEventFailed);
    return {};
  }

  // The compositor gives the keyboard to its focused toplevel and marks it activated. What
  // has the keyboard otherwise (a layer-shell surface such as a launcher) is no toplevel and
  // cannot be named, so it counts as unknown.
  KeyboardFocus keyboard_focus() override {
    Session* session = link_.connection().current();
    // The round trip brings the toplevels' states up to date with the keys posted before.
    if (session == nullptr || !session->roundtrip()) return KeyboardFocus::none_known;
    const bool activated = std::ranges::any_of(session->toplevels(), &Toplevel::activated);
    return activated ? KeyboardFocus::window : KeyboardFocus::none_known;
  }

 private:
  struct HeldKey {
    InputKey key;
    Keysym keysym = 0;
    std::uint32_t evdev = 0;
  };

  // The session the held keys and buttons belong to, if it is still there.
  std::optional<Session*> live_session() {
    Session* session = link_.connection().current();
    if (session == nullptr || session->broken() || !link_.holds_on(*session)) return std::nullopt;
    return session;
  }

  // A compositor that restarted knows nothing of our keymap either.
  std::optional<Session*> posting_session() {
    return link_.posting_session(devices_offered, [this] {
      held_.clear();
      buttons_ = 0;
      modifiers_ = {};
      slots_ = KeySlots{};
    });
  }

  std::vector<Keysym> held_keysyms() const {
    std::vector<Keysym> out;
    for (const HeldKey& h : held_.in_press_order()) out.push_back(h.keysym);
    return out;
  }

  void send_modifiers(Session& session, const ModifierState& state) {
    const std::uint64_t generation = link_.generation();
    if (state == sent_modifiers_ && generation_sent_ == generation) return;
    // After a new keymap, clients start from no modifiers while the compositor keeps its own
    // state and tells clients only of changes: going through none makes it tell them.
    if (generation_sent_ != generation && state != ModifierState{}) {
      zwp_virtual_keyboard_v1_modifiers(session.keyboard(), 0, 0, 0, 0);
    }
    zwp_virtual_keyboard_v1_modifiers(session.keyboard(), state.depressed, 0, state.locked, 0);
    sent_modifiers_ = state;
    generation_sent_ = generation;
  }

  // A keyboard must have a keymap before its first key, and a new keysym needs a new one. The
  // compositor may also have put a keymap of its own on the keyboard since (sway gives its
  // layout to every keyboard, virtual ones too), which the seat announces: unless its latest
  // keymap is the one sent last, ours goes again, and compositors whose seat announces none
  // get it before every key.
  bool send_keymap_if_changed(Session& session) {
    if (!slots_.changed() && keymap_generation_ == link_.generation() &&
        session.seat_keymap_name() == sent_keymap_name_) {
      return true;
    }
    sent_keymap_name_ = keymap_tag_ + "-" + std::to_string(++keymaps_made_);
    const std::string text = slots_.keymap_text(sent_keymap_name_);
    const int fd = memfd_create("zelvan-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    // The size counts the terminating NUL, which the compositor's reader expects.
    const bool written = write(fd, text.c_str(), text.size() + 1) == static_cast<ssize_t>(text.size() + 1);
    if (written) {
      zwp_virtual_keyboard_v1_keymap(session.keyboard(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                     static_cast<std::uint32_t>(text.size() + 1));
      keymap_generation_ = link_.generation();
      // The modifier state goes with the keymap, so it is sent again.
      generation_sent_ = 0;
    }
    close(fd);
    return written;
  }

  PostOutcome post_keysym(const InputKey& key, bool down, const ModifierState& modifiers,
                          std::string_view fallback) {
    auto session = posting_session();
    if (!session) return failed(fallback);
    Session& s = **session;
    const Keysym keysym = keysym_of(key);
    if (down) {
      const Keysym wanted[] = {keysym};
      if (!slots_.place(wanted, held_keysyms())) return failed(fallback);
    }
    if (!send_keymap_if_changed(s)) return failed(fallback);
    // A new keymap starts with no modifiers: the state before this key goes again first.
    send_modifiers(s, modifiers_);
    if (down) {
      const auto code = slots_.keycode_of(keysym);
      if (!code) return failed(fallback);
      const HeldKey& pressed = held_.add({key, keysym, *code - kEvdevOffset});
      zwp_virtual_keyboard_v1_key(s.keyboard(), now_ms(), pressed.evdev, WL_KEYBOARD_KEY_STATE_PRESSED);
    } else if (auto held = held_.take_latest(key)) {
      // The latest press of this key is the one released; a key never pressed has nothing to release.
      zwp_virtual_keyboard_v1_key(s.keyboard(), now_ms(), held->evdev, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    // A client sees the key, then the modifiers it changed, as from a real keyboard.
    send_modifiers(s, modifiers);
    modifiers_ = modifiers;
    return delivered(s, fallback);
  }

  std::unexpected<std::string> failed(std::string_view fallback) const { return link_.failed(fallback); }

  // Waits until the compositor has handled the events sent so far.
  PostOutcome delivered(Session& session, std::string_view fallback) const {
    if (!session.roundtrip()) return failed(fallback);
    return {};
  }

  linux_shared::InputLink<Connection> link_;
  PointerLocation location_;
  unsigned buttons_ = 0;
  HeldKeys<HeldKey> held_;
  ModifierState modifiers_;
  ModifierState sent_modifiers_;
  std::uint64_t generation_sent_ = 0;
  std::uint64_t keymap_generation_ = 0;
  KeySlots slots_;
  // Our keymaps are named this, then a count: no other keyboard's keymap has these names.
  std::string keymap_tag_ = unique_keymap_tag();
  std::uint64_t keymaps_made_ = 0;
  std::string sent_keymap_name_;
};

}  // namespace

std::expected<std::unique_ptr<InputBackend>, std::string> open_wayland_input(
    std::shared_ptr<Connection> connection) {
  return linux_shared::open_input<WaylandInput>(std::move(connection), devices_offered);
}

}  // namespace zelvan::wayland

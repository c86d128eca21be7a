#include "native/kde/kde_input.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ranges>
#include <vector>

#include "native/held_keys.h"
#include "common/unicode.h"
#include "native/kde/fake_input.h"
#include "native/kde/input_method_link.h"
#include "native/kde/kwin_scripts.h"
#include "native/wayland/protocols/fake-input-client.h"
#include "native/kde/seat_keys.h"
#include "native/linux/shared/input_link.h"
#include "native/wayland/key_rules.h"
#include "native/wayland/output_layout.h"

namespace zelvan::kde {
namespace {

// What GTK and Qt use when the desktop sets nothing else, as on X11.
constexpr double kDoubleClickSeconds = 0.4;
// The axis value KWin turns into one wheel step of a client (GTK counts one per 10).
constexpr double kWheelStepValue = 10.0;
constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kVerticalAxis = 0;
constexpr std::uint32_t kHorizontalAxis = 1;

std::expected<void, std::string> fake_input_offered(const wayland::Session& session) {
  if (offers_fake_input(session)) return {};
  return std::unexpected(fake_input_grant_text(session.display_name()));
}

std::uint32_t evdev_button(MouseButton button) {
  switch (button) {
    case MouseButton::left: return BTN_LEFT;
    case MouseButton::right: return BTN_RIGHT;
    case MouseButton::middle: return BTN_MIDDLE;
  }
  return BTN_LEFT;
}

std::string code_point_text(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

class KdeInput final : public InputBackend {
 public:
  KdeInput(std::shared_ptr<wayland::Connection> connection, std::shared_ptr<KWinBus> bus)
      : link_(std::move(connection)), bus_(std::move(bus)) {}

  ~KdeInput() override {
    // KWin keeps a fake-input device's keys and buttons down until they are let go.
    Session* session = link_.connection().current();
    if (session == nullptr || session->broken() || !link_.holds_on(*session)) return;
    auto proxy = fake_input_of(*session);
    if (!proxy) return;
    for (const HeldKey& held : held_.latest_first()) release_stroke(*proxy, held);
    for (MouseButton button : {MouseButton::left, MouseButton::right, MouseButton::middle}) {
      if ((buttons_ & button_bit(button)) != 0) org_kde_kwin_fake_input_button(*proxy, evdev_button(button), kReleased);
    }
    (void)session->roundtrip();
  }

  PointerLocation pointer_location() override { return location_; }
  unsigned pressed_buttons() override { return buttons_; }
  double double_click_interval_seconds() override { return kDoubleClickSeconds; }

  PostOutcome post_pointer_move(PointerLocation to, std::optional<MouseButton>, const KeyboardState&) override {
    auto device = posting_device();
    if (!device) return failed(kMoveEventFailed);
    const auto records = device->session->output_records();
    const auto primary = wayland::primary_output(records);
    if (!primary) return failed(kMoveEventFailed);
    // Global points count from the primary output's corner; KWin's layout from its own origin.
    const double x = to.x + records[*primary].logical.x;
    const double y = to.y + records[*primary].logical.y;
    org_kde_kwin_fake_input_pointer_motion_absolute(device->proxy, wl_fixed_from_double(x), wl_fixed_from_double(y));
    location_ = to;
    return delivered(*device, kMoveEventFailed);
  }

  PostOutcome post_mouse_button(MouseButton button, bool down, std::int64_t, PointerLocation,
                                const KeyboardState&) override {
    auto device = posting_device();
    if (!device) return failed(kButtonEventFailed);
    org_kde_kwin_fake_input_button(device->proxy, evdev_button(button), down ? kPressed : kReleased);
    buttons_ = down ? (buttons_ | button_bit(button)) : (buttons_ & ~button_bit(button));
    return delivered(*device, kButtonEventFailed);
  }

  PostOutcome post_scroll(ScrollAxis axis, std::int32_t lines, const KeyboardState&) override {
    auto device = posting_device();
    if (!device) return failed(kScrollEventFailed);
    const std::uint32_t which = axis == ScrollAxis::vertical ? kVerticalAxis : kHorizontalAxis;
    const int step = lines < 0 ? -1 : 1;
    for (std::int64_t i = 0; i < std::abs(std::int64_t{lines}); ++i) {
      org_kde_kwin_fake_input_axis(device->proxy, which, wl_fixed_from_double(step * kWheelStepValue));
    }
    return delivered(*device, kScrollEventFailed);
  }

  PostOutcome post_key(const InputKey& key, bool down, const KeyboardState&) override {
    return post_stroke(key, down, down ? kKeyDownEventFailed : kKeyUpEventFailed);
  }

  PostOutcome post_media_key(NamedKey key, bool down) override {
    return post_stroke(InputKey{key}, down, down ? kMediaKeyDownEventFailed : kMediaKeyUpEventFailed);
  }

  std::optional<NamedKey> named_key_for(char32_t c) override { return wayland::named_key_of_character(c); }

  // Text the seat's keymap has goes as its keys. Text with anything beyond it goes whole
  // through the project's input method, which commits it to the focused text field; without
  // one running it is refused before anything is sent, naming the first such character.
  TextOutcome post_text(std::u32string_view text) override {
    auto device = posting_device();
    if (!device) return link_.text_cut_short(0, kTextEventFailed);
    auto keys = seat_keys(*device);
    if (!keys) return std::unexpected(TextCutShort{keys.error(), 0});
    std::vector<KeyStroke> strokes;
    for (char32_t c : text) {
      auto stroke = stroke_of(**keys, InputKey{c});
      if (!stroke) return post_through_input_method(text, c);
      strokes.push_back(std::move(*stroke));
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      const HeldKey typed{InputKey{text[i]}, strokes[i]};
      press_stroke(device->proxy, typed);
      release_stroke(device->proxy, typed);
    }
    if (!device->session->roundtrip()) return link_.text_cut_short(0, kTextEventFailed);
    return {};
  }

  // KWin's active window, as its script engine tells.
  KeyboardFocus keyboard_focus() override {
    const std::string tag = "focus";
    auto answer = bus_->run_script([&](std::string_view reply_to) { return window_list_script(reply_to, tag); });
    if (!answer) return KeyboardFocus::none_known;
    auto windows = read_window_answer(*answer, tag);
    if (!windows || std::ranges::none_of(*windows, &KWinWindow::active)) return KeyboardFocus::none_known;
    return KeyboardFocus::window;
  }

 private:
  using Session = wayland::Session;

  struct HeldKey {
    InputKey key;
    KeyStroke stroke;
  };

  struct Device {
    Session* session = nullptr;
    org_kde_kwin_fake_input* proxy = nullptr;
  };

  std::optional<Device> posting_device() {
    auto session = link_.posting_session(fake_input_offered, [this] {
      held_.clear();
      buttons_ = 0;
    });
    if (!session) return std::nullopt;
    auto proxy = fake_input_of(**session);
    if (!proxy) return std::nullopt;
    return Device{*session, *proxy};
  }

  static TextOutcome post_through_input_method(std::u32string_view text, char32_t first_beyond) {
    auto committed = commit_through_input_method(encode_utf8(text));
    if (!committed) {
      return std::unexpected(TextCutShort{
          "cannot type " + code_point_text(first_beyond) + ", which is not on the keyboard layout: " + committed.error(),
          0});
    }
    return {};
  }

  // The seat's keymap, read again whenever the seat announced another (a layout change).
  std::expected<const SeatKeys*, std::string> seat_keys(const Device& device) {
    const Session& s = *device.session;
    if (s.seat_keymap_text().empty()) {
      return std::unexpected("KWin announced no keyboard layout on Wayland display " + s.display_name());
    }
    if (!keys_ || keys_generation_ != s.generation || keys_count_ != s.seat_keymaps()) {
      auto parsed = SeatKeys::parse(s.seat_keymap_text());
      if (!parsed) return std::unexpected(parsed.error());
      keys_ = std::move(*parsed);
      keys_generation_ = s.generation;
      keys_count_ = s.seat_keymaps();
    }
    return &*keys_;
  }

  // The stroke of a key: its keysym, else (for a character beyond Latin-1) its script's legacy one.
  static std::optional<KeyStroke> stroke_of(const SeatKeys& keys, const InputKey& key) {
    const Keysym keysym = wayland::keysym_of(key);
    if (auto stroke = keys.stroke_for(keysym)) return stroke;
    if (const Keysym legacy = legacy_keysym(keysym); legacy != keysym) return keys.stroke_for(legacy);
    return std::nullopt;
  }

  // The modifiers a stroke needs go down first, unless a held key already holds them.
  void press_stroke(org_kde_kwin_fake_input* proxy, const HeldKey& key) {
    for (std::uint32_t modifier : key.stroke.modifiers) {
      if (!modifier_held(modifier)) org_kde_kwin_fake_input_keyboard_key(proxy, modifier, kPressed);
    }
    org_kde_kwin_fake_input_keyboard_key(proxy, key.stroke.evdev, kPressed);
  }

  void release_stroke(org_kde_kwin_fake_input* proxy, const HeldKey& key) {
    org_kde_kwin_fake_input_keyboard_key(proxy, key.stroke.evdev, kReleased);
    for (std::uint32_t modifier : key.stroke.modifiers | std::views::reverse) {
      if (!modifier_held(modifier)) org_kde_kwin_fake_input_keyboard_key(proxy, modifier, kReleased);
    }
  }

  bool modifier_held(std::uint32_t evdev) const {
    return std::ranges::any_of(held_.in_press_order(), [&](const HeldKey& h) { return h.stroke.evdev == evdev; });
  }

  PostOutcome post_stroke(const InputKey& key, bool down, std::string_view fallback) {
    auto device = posting_device();
    if (!device) return failed(fallback);
    if (down) {
      auto keys = seat_keys(*device);
      if (!keys) return std::unexpected(keys.error());
      auto stroke = stroke_of(**keys, key);
      if (!stroke) return failed(fallback);
      press_stroke(device->proxy, held_.add({key, *stroke}));
    } else if (auto held = held_.take_latest(key)) {
      release_stroke(device->proxy, *held);
    }
    return delivered(*device, fallback);
  }

  std::unexpected<std::string> failed(std::string_view fallback) const { return link_.failed(fallback); }

  PostOutcome delivered(const Device& device, std::string_view fallback) const {
    if (!device.session->roundtrip()) return failed(fallback);
    return {};
  }

  linux_shared::InputLink<wayland::Connection> link_;
  std::shared_ptr<KWinBus> bus_;
  PointerLocation location_;
  unsigned buttons_ = 0;
  HeldKeys<HeldKey> held_;
  std::optional<SeatKeys> keys_;
  std::uint64_t keys_generation_ = 0;
  std::uint64_t keys_count_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<InputBackend>, std::string> open_kde_input(
    std::shared_ptr<wayland::Connection> connection, std::shared_ptr<KWinBus> bus) {
  auto session = connection->session();
  if (!session) return std::unexpected(input_failure_text(linux_shared::no_connection_text(session.error())));
  if (auto refused = fake_input_offered(**session); !refused) return std::unexpected(input_failure_text(refused.error()));
  return std::make_unique<KdeInput>(std::move(connection), std::move(bus));
}

}  // namespace zelvan::kde

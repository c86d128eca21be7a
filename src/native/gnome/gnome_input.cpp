#include "native/gnome/gnome_input.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/unicode.h"
#include "native/gnome/engine_location.h"
#include "native/gnome/ibus_engine/engine_state.h"
#include "native/gnome/ime_engine_client.h"
#include "native/gnome/keymap_keys.h"
#include "native/gnome/shell_windows.h"
#include "native/linux/shared/evdev_buttons.h"
#include "native/held_keys.h"
#include "native/linux/shared/input_link.h"
#include "native/linux/shared/named_keysyms.h"
#include "native/stop_request.h"

namespace zelvan::gnome {
namespace {

using linux_shared::evdev_button;

// What GTK uses when the desktop sets nothing else.
constexpr double kDoubleClickSeconds = 0.4;

// mutter answers a posted event once its input thread has it; its main thread hands it to
// clients at its next frame, with the modifiers as the input thread has them by then, not as
// they were when the key went down, and a client cannot see when that happened. So a post
// gives it more than two frames (60 Hz) and then a round trip through its main thread, which
// lasts as long as a loaded machine keeps that thread waiting, before it returns; a modifier
// change waits so before and after it. Otherwise a key reaches clients with its neighbour's
// modifiers, and a reply comes before its events arrive.
constexpr auto kFrameSettle = std::chrono::milliseconds(40);

bool is_modifier(const InputKey& key) {
  const auto* named = std::get_if<NamedKey>(&key);
  return named != nullptr && (*named == NamedKey::Control || *named == NamedKey::Option ||
                              *named == NamedKey::Shift || *named == NamedKey::Command ||
                              *named == NamedKey::CapsLock);
}

// mutter's discrete axes.
constexpr std::uint32_t kVerticalAxis = 0;
constexpr std::uint32_t kHorizontalAxis = 1;

Keysym keysym_of(const InputKey& key) {
  if (const auto* named = std::get_if<NamedKey>(&key)) return keysym_for_named_key(*named);
  return keysym_for_character(std::get<char32_t>(key));
}

std::optional<KeyPress> key_of(const KeymapKeys& keys, const InputKey& key) {
  if (const auto* c = std::get_if<char32_t>(&key)) return keys.key_for_character(*c);
  return keys.key_for(keysym_of(key));
}

std::string character_name(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  std::string utf8;
  append_utf8(c, utf8);
  return std::string(code) + " (\"" + utf8 + "\")";
}

std::string no_key_text(const InputKey& key) {
  if (const auto* c = std::get_if<char32_t>(&key)) {
    return "no key of the current keyboard layout types " + character_name(*c);
  }
  return "the current keyboard layout has no key for it";
}

class GnomeInput final : public InputBackend {
 public:
  explicit GnomeInput(std::shared_ptr<Connection> connection) : link_(std::move(connection)) {
    give_back_an_engine_left_switched();
  }

  ~GnomeInput() override {
    // The session outlives this object, so what it holds is let go.
    Session* session = link_.connection().current();
    if (session == nullptr || !session->ended.empty() || !link_.holds_on(*session)) return;
    for (const HeldKey& held : held_.latest_first()) release(*session, held);
    for (MouseButton button : {MouseButton::left, MouseButton::right, MouseButton::middle}) {
      if ((buttons_ & button_bit(button)) != 0) (void)session->remote->button(evdev_button(button), false);
    }
  }

  // mutter cannot be asked where the pointer is or which buttons are down: both are ours.
  PointerLocation pointer_location() override { return location_; }
  unsigned pressed_buttons() override { return buttons_; }
  double double_click_interval_seconds() override { return kDoubleClickSeconds; }

  PostOutcome post_pointer_move(PointerLocation to, std::optional<MouseButton>, const KeyboardState&) override {
    auto session = posting_session();
    if (!session) return failed(kMoveEventFailed);
    const auto displays = displays_of((*session)->monitors);
    // A point off every monitor goes to the nearest edge of the primary one, as a pointer stops there.
    std::size_t index = 0;
    Point inside = to;
    if (auto at = monitor_at(displays, to)) {
      index = *at;
    } else {
      index = primary_index(displays);
      const Rect& r = displays[index].bounds;
      inside.x = std::clamp<std::int64_t>(to.x, r.x, std::int64_t{r.x} + r.width - 1);
      inside.y = std::clamp<std::int64_t>(to.y, r.y, std::int64_t{r.y} + r.height - 1);
    }
    const Rect& r = displays[index].bounds;
    if (!(*session)->remote->move_to(index, inside.x - r.x, inside.y - r.y)) return failed(kMoveEventFailed);
    location_ = to;
    unframed_ = true;
    if (!delivered(**session)) return failed(kMoveEventFailed);
    return {};
  }

  PostOutcome post_mouse_button(MouseButton button, bool down, std::int64_t, PointerLocation,
                                const KeyboardState&) override {
    // Clients count clicks themselves from the event times; the button goes where the pointer is.
    auto session = posting_session();
    if (!session) return failed(kButtonEventFailed);
    if (!(*session)->remote->button(evdev_button(button), down)) return failed(kButtonEventFailed);
    buttons_ = down ? (buttons_ | button_bit(button)) : (buttons_ & ~button_bit(button));
    unframed_ = true;
    if (!delivered(**session)) return failed(kButtonEventFailed);
    return {};
  }

  PostOutcome post_scroll(ScrollAxis axis, std::int32_t lines, const KeyboardState&) override {
    auto session = posting_session();
    if (!session) return failed(kScrollEventFailed);
    const std::uint32_t mutter_axis = axis == ScrollAxis::vertical ? kVerticalAxis : kHorizontalAxis;
    const int step = lines < 0 ? -1 : 1;
    // One step a call, as a wheel sends them.
    for (std::int64_t i = 0; i < std::abs(std::int64_t{lines}); ++i) {
      if (!(*session)->remote->scroll_steps(mutter_axis, step)) return failed(kScrollEventFailed);
      unframed_ = true;
    }
    if (!delivered(**session)) return failed(kScrollEventFailed);
    return {};
  }

  PostOutcome post_key(const InputKey& key, bool down, const KeyboardState&) override {
    return post(key, down, down ? kKeyDownEventFailed : kKeyUpEventFailed);
  }

  PostOutcome post_media_key(NamedKey key, bool down) override {
    return post(InputKey{key}, down, down ? kMediaKeyDownEventFailed : kMediaKeyUpEventFailed);
  }

  std::optional<NamedKey> named_key_for(char32_t c) override {
    auto session = link_.connection().session();
    if (!session) return std::nullopt;
    auto keys = keymap_of(**session);
    if (!keys) return std::nullopt;
    const auto press = (*keys)->key_for_character(c);
    if (!press) return std::nullopt;
    return find_named_key([&](NamedKey named) {
      const auto named_press = (*keys)->key_for(keysym_for_named_key(named));
      return named_press && named_press->keycode == press->keycode;
    });
  }

  // Text goes as keys where the keymap has every character of a line; a line with any other
  // character goes whole through the project's input-method engine, so that its characters
  // arrive in order. Line breaks and tabs are always keys, as a person types them.
  TextOutcome post_text(std::u32string_view text) override {
    auto session = posting_session();
    if (!session) return link_.text_cut_short(0, kTextEventFailed);
    Session& s = **session;
    auto keys = keymap_of(s);
    if (!keys) return std::unexpected(TextCutShort{keys.error(), 0});
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t end = std::min(text.find_first_of(U"\t\n\r", i), text.size());
      const auto beyond = std::find_if(text.begin() + i, text.begin() + end,
                                       [&](char32_t c) { return !(*keys)->key_for_character(c); });
      if (beyond != text.begin() + end && end > i) {
        // What went before is handed on before the engine commits.
        if (!delivered(s)) return link_.text_cut_short(i, kTextEventFailed);
        if (auto committed = commit_through_engine(text.substr(i, end - i)); !committed) {
          return std::unexpected(TextCutShort{beyond_keymap_text(*beyond, committed.error()), i});
        }
        unframed_ = true;
        i = end;
        continue;
      }
      for (const std::size_t stop = std::max(end, i + 1); i < stop && i < text.size(); ++i) {
        const auto press = (*keys)->key_for_character(text[i]);
        if (!press) {
          (void)delivered(s);
          return std::unexpected(TextCutShort{no_key_text(InputKey{text[i]}), i});
        }
        const HeldKey held{InputKey{text[i]}, *press};
        if (!press_down(s, held)) return link_.text_cut_short(i, kTextEventFailed);
        if (!release(s, held)) return link_.text_cut_short(i, kTextEventFailed);
      }
    }
    if (!delivered(s)) return link_.text_cut_short(text.size(), kTextEventFailed);
    return {};
  }

  // Which window has the keyboard only the shell knows: through the window extension, without
  // which no window is known to have it.
  KeyboardFocus keyboard_focus() override {
    Session* session = link_.connection().current();
    if (session == nullptr || !session->ended.empty()) return KeyboardFocus::none_known;
    auto windows = list_shell_windows(*session->bus);
    if (windows && std::ranges::any_of(*windows, &WindowRecord::focused)) return KeyboardFocus::window;
    return KeyboardFocus::none_known;
  }

 private:
  struct HeldKey {
    InputKey key;
    KeyPress press;
  };

  static std::size_t primary_index(const std::vector<DisplayInfo>& displays) {
    for (std::size_t i = 0; i < displays.size(); ++i) {
      if (displays[i].is_primary) return i;
    }
    return 0;
  }

  // The compositor's keymap. A seat without a keyboard (a headless compositor's) gains one
  // with the first key posted: a tap of Shift, which types nothing, makes it send its keymap.
  static std::expected<const KeymapKeys*, std::string> keymap_of(Session& s) {
    if (!s.keymap->keys()) {
      if (!s.keymap->has_keyboard()) {
        if (auto down = s.remote->key(KEY_LEFTSHIFT, true); !down) return std::unexpected(down.error());
        if (auto up = s.remote->key(KEY_LEFTSHIFT, false); !up) return std::unexpected(up.error());
      }
      if (auto waited = s.keymap->wait_for_keymap(kMutterLimit); !waited) return std::unexpected(waited.error());
    }
    return &*s.keymap->keys();
  }

  std::optional<Session*> posting_session() {
    return link_.posting_session(linux_shared::any_session<Session>, [this] {
      held_.clear();
      buttons_ = 0;
    });
  }

  // The level's modifiers go down before the key and up after it.
  bool press_down(Session& s, const HeldKey& held) {
    for (std::uint32_t modifier : held.press.modifiers) {
      if (!send_key(s, modifier, true, true)) return false;
    }
    return send_key(s, held.press.keycode, true, is_modifier(held.key));
  }

  bool release(Session& s, const HeldKey& held) {
    bool ok = send_key(s, held.press.keycode, false, is_modifier(held.key));
    for (auto it = held.press.modifiers.rbegin(); it != held.press.modifiers.rend(); ++it) {
      ok = send_key(s, *it, false, true) && ok;
    }
    return ok;
  }

  bool send_key(Session& s, std::uint32_t keycode, bool down, bool changes_modifiers) {
    if (changes_modifiers && !delivered(s)) return false;
    if (!s.remote->key(keycode, down)) return false;
    unframed_ = true;
    return !changes_modifiers || delivered(s);
  }

  // Gives the compositor time to hand on the events that went out since the last call.
  bool delivered(Session& s) {
    if (!unframed_) return true;
    unframed_ = false;
    if (wait_readable(-1, std::chrono::steady_clock::now() + kFrameSettle) == WaitOutcome::stopped) return false;
    return s.remote->main_thread_round_trip().has_value();
  }

  PostOutcome post(const InputKey& key, bool down, std::string_view fallback) {
    auto session = posting_session();
    if (!session) return failed(fallback);
    Session& s = **session;
    if (!down) {
      // The latest press of this key is the one released; a key never pressed has nothing to release.
      auto held = held_.take_latest(key);
      if (held && !release(s, *held)) return failed(fallback);
      if (!delivered(s)) return failed(fallback);
      return {};
    }
    auto keys = keymap_of(s);
    if (!keys) return std::unexpected(keys.error());
    const auto press = key_of(**keys, key);
    if (!press) return std::unexpected(no_key_text(key));
    const HeldKey& held = held_.add({key, *press});
    if (!press_down(s, held) || !delivered(s)) return failed(fallback);
    return {};
  }

  std::unexpected<std::string> failed(std::string_view fallback) const { return link_.failed(fallback); }

  // A killed server's engine may have left IBus on the project's engine; a helper started now
  // gives the user's back before anything is typed.
  void give_back_an_engine_left_switched() {
    auto paths = engine_state_paths(std::getenv("XDG_RUNTIME_DIR"));
    std::error_code error;
    if (!paths || !std::filesystem::exists(paths->state, error)) return;
    auto program = find_engine_program();
    if (!program) return;
    if (auto started = ImeEngineClient::start(*program)) engine_ = std::move(*started);
  }

  // The engine helper starts on first need and lasts for the process; one that failed to
  // start is tried again at the next text.
  std::expected<void, std::string> commit_through_engine(std::u32string_view text) {
    if (!engine_) {
      auto program = find_engine_program();
      if (!program) return std::unexpected(program.error());
      auto started = ImeEngineClient::start(*program);
      if (!started) return std::unexpected(started.error());
      engine_ = std::move(*started);
    }
    std::string utf8;
    for (char32_t c : text) append_utf8(c, utf8);
    return engine_->commit(utf8);
  }

  linux_shared::InputLink<Connection> link_;
  PointerLocation location_;
  unsigned buttons_ = 0;
  HeldKeys<HeldKey> held_;
  bool unframed_ = false;  // events went out since the compositor's last frame
  std::unique_ptr<ImeEngineClient> engine_;
};

}  // namespace

std::string beyond_keymap_text(char32_t c, std::string_view engine_failure) {
  return "cannot type " + character_name(c) +
         ": no key of the current keyboard layout types it, and the input-method engine of "
         "zelvan-desktop could not commit it: " + std::string(engine_failure);
}

std::expected<std::unique_ptr<InputBackend>, std::string> open_gnome_input(std::shared_ptr<Connection> connection) {
  return linux_shared::open_input<GnomeInput>(std::move(connection), linux_shared::any_session<Session>);
}

}  // namespace zelvan::gnome

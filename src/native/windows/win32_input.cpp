#include "native/windows/win32_input.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/utf16.h"
#include "native/windows/pointer_rules.h"
#include "native/windows/text_strokes.h"
#include "native/windows/virtual_keys.h"
#include "native/windows/win32_displays.h"
#include "native/windows/win32_processes.h"

namespace zelvan::windows {
namespace {

constexpr double kMillisecondsPerSecond = 1000.0;

HKL foreground_layout() {
  const HWND foreground = GetForegroundWindow();
  return GetKeyboardLayout(foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0);
}

INPUT key_input(VirtualKey key, bool down, HKL layout) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key.code;
  // Programs that read scan codes (games, remote desktops) get the key's own.
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyExW(key.code, MAPVK_VK_TO_VSC, layout));
  input.ki.dwFlags = (key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (down ? 0 : KEYEVENTF_KEYUP);
  return input;
}

INPUT unit_input(char16_t unit, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = unit;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
  return input;
}

INPUT mouse_input(DWORD flags, std::int32_t data = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  input.mi.mouseData = static_cast<DWORD>(data);
  return input;
}

// How many of `inputs` went in; SendInput takes them as one sequence that no other input
// interleaves.
std::size_t send(std::vector<INPUT>& inputs) {
  if (inputs.empty()) return 0;
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

PostOutcome send_all(std::vector<INPUT> inputs, const char* failure) {
  if (send(inputs) != inputs.size()) return std::unexpected(std::string(failure));
  return {};
}

// The window that a click or the wheel at the pointer reaches.
HWND window_under_pointer() {
  POINT at{};
  if (!GetCursorPos(&at)) return nullptr;
  const HWND window = WindowFromPoint(at);
  return window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
}

bool is_held(const KeyboardState& keyboard, NamedKey key) {
  return std::find(keyboard.held.begin(), keyboard.held.end(), InputKey{key}) != keyboard.held.end();
}

class Win32Input final : public InputBackend {
 public:
  ~Win32Input() override {
    // Nothing stays pressed after the server: keys latest first, then the buttons.
    std::vector<INPUT> inputs;
    const HKL layout = foreground_layout();
    for (auto key = keys_down_.rbegin(); key != keys_down_.rend(); ++key) inputs.push_back(key_input(*key, false, layout));
    for (MouseButton button : buttons_down_) inputs.push_back(mouse_input(button_flags(button, false, swapped())));
    send(inputs);
  }

  PointerLocation pointer_location() override {
    POINT at{};
    if (!GetCursorPos(&at)) return {};
    return {at.x, at.y};
  }

  // The buttons this server holds, with those the user holds on the mouse (GetAsyncKeyState
  // reads the physical buttons, so a swap is undone).
  unsigned pressed_buttons() override {
    unsigned bits = 0;
    for (MouseButton button : buttons_down_) bits |= button_bit(button);
    const bool swap = swapped();
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) bits |= swap ? kRightButtonBit : kLeftButtonBit;
    if (GetAsyncKeyState(VK_RBUTTON) & 0x8000) bits |= swap ? kLeftButtonBit : kRightButtonBit;
    if (GetAsyncKeyState(VK_MBUTTON) & 0x8000) bits |= kMiddleButtonBit;
    return bits;
  }

  double double_click_interval_seconds() override { return GetDoubleClickTime() / kMillisecondsPerSecond; }

  PostOutcome post_pointer_move(PointerLocation to, std::optional<MouseButton>, const KeyboardState&) override {
    const AbsolutePosition at = absolute_position(to, virtual_desktop());
    INPUT input = mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK);
    input.mi.dx = at.x;
    input.mi.dy = at.y;
    return send_all({input}, kMoveEventFailed);
  }

  PostOutcome post_mouse_button(MouseButton button, bool down, std::int64_t, PointerLocation,
                                const KeyboardState&) override {
    if (down) {
      if (auto blocked = blocked_input(window_under_pointer())) return std::unexpected(std::move(*blocked));
    }
    if (auto sent = send_all({mouse_input(button_flags(button, down, swapped()))}, kButtonEventFailed); !sent) {
      return sent;
    }
    std::erase(buttons_down_, button);
    if (down) buttons_down_.push_back(button);
    return {};
  }

  PostOutcome post_scroll(ScrollAxis axis, std::int32_t lines, const KeyboardState&) override {
    if (auto blocked = blocked_input(window_under_pointer())) return std::unexpected(std::move(*blocked));
    std::vector<INPUT> inputs;
    const DWORD flag = axis == ScrollAxis::vertical ? MOUSEEVENTF_WHEEL : MOUSEEVENTF_HWHEEL;
    for (std::int32_t delta : wheel_deltas(axis, lines)) inputs.push_back(mouse_input(flag, delta));
    return send_all(std::move(inputs), kScrollEventFailed);
  }

  PostOutcome post_key(const InputKey& key, bool down, const KeyboardState& keyboard) override {
    after_carriage_return_ = false;
    if (down) {
      if (auto blocked = blocked_input(GetForegroundWindow())) return std::unexpected(std::move(*blocked));
    }
    const char* failure = down ? kKeyDownEventFailed : kKeyUpEventFailed;
    const HKL layout = foreground_layout();
    if (const auto* named = std::get_if<NamedKey>(&key)) return post_virtual_key(virtual_key(*named), down, layout, failure);
    const char32_t c = std::get<char32_t>(key);
    if (!down) return release_character(c, layout, failure);
    const auto character = character_key(VkKeyScanExW(static_cast<wchar_t>(c), layout));
    if (c > 0xFFFF || !character) {
      // No key of the layout types it: the character itself, as a Unicode stroke's down.
      return send_units(c, true, failure);
    }
    // The modifiers the character's key needs in this layout and that are not held already.
    std::vector<INPUT> inputs;
    std::vector<VirtualKey> added;
    for (NamedKey modifier : character->modifiers) {
      if (is_held(keyboard, modifier)) continue;
      added.push_back(virtual_key(modifier));
      inputs.push_back(key_input(added.back(), true, layout));
    }
    inputs.push_back(key_input(character->key, true, layout));
    if (send(inputs) != inputs.size()) return std::unexpected(std::string(failure));
    for (VirtualKey modifier : added) keys_down_.push_back(modifier);
    keys_down_.push_back(character->key);
    characters_down_[c] = {character->key, std::move(added)};
    return {};
  }

  PostOutcome post_media_key(NamedKey key, bool down) override {
    return post_virtual_key(virtual_key(key), down, foreground_layout(),
                            down ? kMediaKeyDownEventFailed : kMediaKeyUpEventFailed);
  }

  TextOutcome post_text(std::u32string_view text) override {
    if (auto blocked = blocked_input(GetForegroundWindow())) return std::unexpected(TextCutShort{std::move(*blocked), 0});
    const std::vector<TextStroke> strokes = text_strokes(text, after_carriage_return_);
    const HKL layout = foreground_layout();
    std::vector<INPUT> inputs;
    std::vector<std::size_t> completed_after;  // characters typed once input i has gone in
    std::size_t completed = 0;
    for (const TextStroke& stroke : strokes) {
      if (const auto* unit = std::get_if<UnitStroke>(&stroke.what)) {
        inputs.push_back(unit_input(unit->unit, true));
        completed_after.push_back(completed);
        inputs.push_back(unit_input(unit->unit, false));
      } else {
        const VirtualKey key = virtual_key(std::get<NamedKey>(stroke.what));
        inputs.push_back(key_input(key, true, layout));
        completed_after.push_back(completed);
        inputs.push_back(key_input(key, false, layout));
      }
      completed += stroke.completes;
      completed_after.push_back(completed);
    }
    const std::size_t sent = send(inputs);
    if (sent != inputs.size()) {
      // Whatever went in of a stroke is finished: an up for its down, if that went in alone.
      if (sent % 2 == 1) {
        std::vector<INPUT> up{inputs[sent]};
        send(up);
      }
      return std::unexpected(TextCutShort{kTextEventFailed, sent == 0 ? 0 : completed_after[sent - 1]});
    }
    if (!text.empty()) after_carriage_return_ = text.back() == U'\r';
    return {};
  }

  KeyboardFocus keyboard_focus() override {
    return GetForegroundWindow() != nullptr ? KeyboardFocus::window : KeyboardFocus::none_known;
  }

  std::optional<NamedKey> named_key_for(char32_t c) override {
    if (c > 0xFFFF) return std::nullopt;
    const auto character = character_key(VkKeyScanExW(static_cast<wchar_t>(c), foreground_layout()));
    if (!character) return std::nullopt;
    return named_key_of_code(character->key.code);
  }

 private:
  static bool swapped() { return GetSystemMetrics(SM_SWAPBUTTON) != 0; }

  PostOutcome post_virtual_key(VirtualKey key, bool down, HKL layout, const char* failure) {
    if (auto sent = send_all({key_input(key, down, layout)}, failure); !sent) return sent;
    forget(key);
    if (down) keys_down_.push_back(key);
    return {};
  }

  // The up of a character's key, then of the modifiers its down added, latest first.
  PostOutcome release_character(char32_t c, HKL layout, const char* failure) {
    const auto pressed = characters_down_.find(c);
    if (pressed == characters_down_.end()) return send_units(c, false, failure);
    std::vector<INPUT> inputs{key_input(pressed->second.key, false, layout)};
    for (auto modifier = pressed->second.added.rbegin(); modifier != pressed->second.added.rend(); ++modifier) {
      inputs.push_back(key_input(*modifier, false, layout));
    }
    if (send(inputs) != inputs.size()) return std::unexpected(std::string(failure));
    forget(pressed->second.key);
    for (VirtualKey modifier : pressed->second.added) forget(modifier);
    characters_down_.erase(pressed);
    return {};
  }

  PostOutcome send_units(char32_t c, bool down, const char* failure) {
    std::vector<INPUT> inputs;
    for (char16_t unit : utf16_from_scalars(std::u32string_view(&c, 1))) inputs.push_back(unit_input(unit, down));
    return send_all(std::move(inputs), failure);
  }

  void forget(VirtualKey key) {
    const auto found = std::find(keys_down_.rbegin(), keys_down_.rend(), key);
    if (found != keys_down_.rend()) keys_down_.erase(std::next(found).base());
  }

  struct PressedCharacter {
    VirtualKey key;
    std::vector<VirtualKey> added;
  };

  std::vector<VirtualKey> keys_down_;  // in the order they went down
  std::vector<MouseButton> buttons_down_;
  std::map<char32_t, PressedCharacter> characters_down_;
  bool after_carriage_return_ = false;
};

}  // namespace

std::unique_ptr<InputBackend> open_win32_input() { return std::make_unique<Win32Input>(); }

}  // namespace zelvan::windows

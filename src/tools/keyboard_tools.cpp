#include "tools/keyboard_tools.h"

#include <chrono>
#include <ranges>
#include <span>

#include "common/unicode.h"
#include "tools/arguments.h"
#include "tools/input_limits.h"
#include "tools/input_session.h"
#include "tools/key_combo.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;

// How long a combination of modifiers alone is held, so that applications notice it.
constexpr auto kModifiersOnlyHold = 20ms;

// The combination under `combo`, or its aliases `key` and `keys`: the first member present
// decides, even when it is not a string.
std::expected<std::string, std::string> combo_argument(const JsonValue& arguments) {
  for (std::string_view name : {"combo", "key", "keys"}) {
    if (arguments.find(name) == nullptr) continue;
    if (auto text = optional_string(arguments, name)) return std::move(*text);
    break;
  }
  return std::unexpected("missing string argument `combo`");
}

std::string permanent_delete_refusal(std::string_view combo) {
  return "'" + std::string(combo) +
         "' is a permanent-delete shortcut. 삭제는 자동으로 하지 않습니다 — 사용자에게 직접 하도록 "
         "안내하세요.";
}

// Lets go of `modifiers` in reverse order. A failed release cannot be helped here; it is
// not reported so that the call's own outcome stays what the client sees.
void release_modifiers(ServerState& state, std::span<const InputKey> modifiers) {
  for (const InputKey& modifier : std::views::reverse(modifiers)) {
    (void)press_key(state, modifier, Direction::release);
  }
}

// Presses the modifiers, clicks the ordinary keys and releases the modifiers again on
// every path, so that no modifier stays down after the call.
std::expected<void, std::string> press_combo(ServerState& state, const KeyCombo& combo) {
  for (std::size_t i = 0; i < combo.modifiers.size(); ++i) {
    if (auto pressed = press_key(state, combo.modifiers[i], Direction::press); !pressed) {
      release_modifiers(state, std::span(combo.modifiers).first(i));
      return pressed;
    }
  }
  std::expected<void, std::string> clicked;
  for (const InputKey& key : combo.keys) {
    clicked = press_key(state, key, Direction::click);
    if (!clicked) break;
  }
  if (combo.keys.empty()) state.clock.sleep_for(kModifiersOnlyHold);
  release_modifiers(state, combo.modifiers);
  return clicked;
}

// The combination as it will be pressed, for the permanent-delete refusal: a character whose
// key on this system is a named key counts as that key (U+007F is Forward Delete on a Mac).
// Only modifiers that can make such a shortcut need the answer, and they are pressed first,
// so an input that cannot be opened fails here with the text pressing would give.
std::expected<KeyCombo, std::string> as_pressed(ServerState& state, KeyCombo combo) {
  if (!may_delete_permanently(combo.modifiers)) return combo;
  for (InputKey& key : combo.keys) {
    const char32_t* character = std::get_if<char32_t>(&key);
    if (character == nullptr) continue;
    auto named = named_key_for(state, *character);
    if (!named) return std::unexpected(std::move(named.error()));
    if (*named) key = InputKey{**named};
  }
  return combo;
}

}  // namespace

ToolOutcome key_tool(ServerState& state, const JsonValue& arguments) {
  auto combo_text = combo_argument(arguments);
  if (!combo_text) return std::unexpected(std::move(combo_text.error()));
  auto combo = parse_key_combo(*combo_text);
  if (!combo) return std::unexpected(std::move(combo.error()));
  // Named delete keys are refused without asking the system; characters need its answer.
  if (is_permanent_delete(*combo)) return std::unexpected(permanent_delete_refusal(*combo_text));
  auto pressed_keys = as_pressed(state, *combo);
  if (!pressed_keys) return std::unexpected(std::move(pressed_keys.error()));
  if (is_permanent_delete(*pressed_keys)) return std::unexpected(permanent_delete_refusal(*combo_text));
  if (auto pressed = press_combo(state, *combo); !pressed) {
    return std::unexpected(std::move(pressed.error()));
  }
  return text_result("pressed " + *combo_text);
}

ToolOutcome type_tool(ServerState& state, const JsonValue& arguments) {
  auto text = required_string(arguments, "text");
  if (!text) return std::unexpected(std::move(text.error()));
  if (text->empty()) return text_result("nothing to type");
  const std::size_t characters = count_scalars(*text);
  if (characters > kMaxTypedCharacters) return std::unexpected(text_too_long(characters));
  if (auto typed = type_text(state, *text); !typed) return std::unexpected(std::move(typed.error()));
  // Asked once the keys are out, so the answer describes where they went rather than where
  // they would have gone; a reply never claims arrival the back end cannot vouch for.
  auto focus = keyboard_focus(state);
  if (!focus) return std::unexpected(std::move(focus.error()));
  const std::string count = std::to_string(characters);
  if (*focus == KeyboardFocus::none_known) {
    return text_result("sent " + count +
                       " characters, but no window is known to have keyboard focus to receive them");
  }
  return text_result("typed " + count + " characters");
}

}  // namespace zelvan

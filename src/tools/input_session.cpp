#include "tools/input_session.h"

#include <type_traits>

namespace zelvan {
namespace {

// The controller, created on first use. On failure nothing is stored, so the next
// operation asks again (a permission granted meanwhile works without a restart).
std::expected<InputController*, std::string> ensure_input_controller(ServerState& state) {
  if (!state.input_controller) {
    auto created = InputController::create(state.desktop, state.clock);
    if (!created) return std::unexpected(std::move(created.error()));
    state.input_controller.emplace(std::move(*created));
  }
  return &*state.input_controller;
}

// Runs `operation` on the controller, creating it first when needed.
template <typename Operation>
std::invoke_result_t<Operation, InputController&> with_controller(ServerState& state, Operation&& operation) {
  auto controller = ensure_input_controller(state);
  if (!controller) return std::unexpected(std::move(controller.error()));
  return operation(**controller);
}

}  // namespace

std::expected<void, std::string> move_pointer(ServerState& state, std::int32_t x, std::int32_t y) {
  return with_controller(state, [&](InputController& c) { return c.move_pointer(x, y); });
}

std::expected<void, std::string> mouse_button(ServerState& state, MouseButton button,
                                              Direction direction) {
  return with_controller(state, [&](InputController& c) { return c.mouse_button(button, direction); });
}

std::expected<void, std::string> scroll_wheel(ServerState& state, std::int32_t dx, std::int32_t dy) {
  return with_controller(state, [&](InputController& c) { return c.scroll_wheel(dx, dy); });
}

std::expected<void, std::string> press_key(ServerState& state, const InputKey& key,
                                           Direction direction) {
  if (const NamedKey* named = std::get_if<NamedKey>(&key)) {
    if (auto exists = state.desktop.key_exists(*named); !exists) return exists;
  }
  return with_controller(state, [&](InputController& c) { return c.press_key(key, direction); });
}

std::expected<void, std::string> type_text(ServerState& state, std::string_view utf8) {
  return with_controller(state, [&](InputController& c) { return c.type_text(utf8); });
}

std::expected<std::optional<NamedKey>, std::string> named_key_for(ServerState& state, char32_t c) {
  return with_controller(state, [&](InputController& controller) {
    return std::expected<std::optional<NamedKey>, std::string>(controller.named_key_for(c));
  });
}

std::expected<KeyboardFocus, std::string> keyboard_focus(ServerState& state) {
  return with_controller(state, [](InputController& controller) {
    return std::expected<KeyboardFocus, std::string>(controller.keyboard_focus());
  });
}

void close_input_controller(ServerState& state) {
  if (!state.input_controller) return;
  state.input_controller->close();
  state.input_controller.reset();
}

}  // namespace zelvan

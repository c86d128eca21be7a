#include "native/input_controller.h"

#include "native/permissions.h"

namespace zelvan {

// Placeholder until the input rules land: no controller can be created.
struct InputController::State {};

InputController::InputController(std::unique_ptr<State> state) : state_(std::move(state)) {}
InputController::InputController(InputController&&) noexcept = default;
InputController& InputController::operator=(InputController&&) noexcept = default;
InputController::~InputController() = default;

std::expected<InputController, std::string> InputController::create(Desktop&, Clock&) {
  return std::unexpected(input_failure_text("input is not part of this build yet"));
}

std::expected<void, std::string> InputController::move_pointer(std::int32_t, std::int32_t) { return {}; }
std::expected<void, std::string> InputController::mouse_button(MouseButton, Direction) { return {}; }
std::expected<void, std::string> InputController::scroll_wheel(std::int32_t, std::int32_t) { return {}; }
std::expected<void, std::string> InputController::press_key(const InputKey&, Direction) { return {}; }
std::expected<void, std::string> InputController::type_text(std::string_view) { return {}; }
void InputController::close() {}
std::uint64_t InputController::modifier_flags() const { return 0; }
const std::vector<InputKey>& InputController::held_keys() const {
  static const std::vector<InputKey> none;
  return none;
}

}  // namespace zelvan

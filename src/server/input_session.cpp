#include "server/input_session.h"

namespace zelvan {

std::expected<InputController*, std::string> ensure_input_controller(ServerState& state) {
  if (!state.input_controller) {
    auto created = InputController::create(state.desktop, state.clock);
    if (!created) return std::unexpected(std::move(created.error()));
    state.input_controller.emplace(std::move(*created));
  }
  return &*state.input_controller;
}

void close_input_controller(ServerState& state) {
  if (!state.input_controller) return;
  state.input_controller->close();
  state.input_controller.reset();
}

}  // namespace zelvan

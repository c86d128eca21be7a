#include "server/session.h"

#include <utility>

#include "server/protocol.h"
#include "tools/input_session.h"
#include "tools/screenshot_tool.h"
#include "tools/server_state.h"

namespace zelvan {

ServerSession::ServerSession(Desktop& desktop, Clock& clock)
    : own_state_(std::make_unique<ServerState>(desktop, clock)), state_(*own_state_) {}

ServerSession::ServerSession(ServerState& state) : state_(state) {}

ServerSession::~ServerSession() = default;

void ServerSession::on_message(const JsonValue& message, const ReplySink& reply) {
  if (message.is_array()) return handle_batch(state_, message.as_array(), reply);
  if (auto answer = handle_behind_barrier(state_, message)) reply(message, std::move(*answer));
}

void ServerSession::on_idle() { release_screenshot_memory(state_); }

void ServerSession::on_input_end() { close_input_controller(state_); }

bool ServerSession::stop_requested() { return state_.clock.stop_requested(); }

}  // namespace zelvan

// The MCP server as the handler a transport serves: the session methods and the tools over
// one server state. Whoever starts the process makes one from its desktop and clock and knows
// no more of the tools; tests lend one a state they look into.
#pragma once

#include <memory>

#include "server/message_handler.h"

namespace zelvan {

class Clock;
class Desktop;
struct ServerState;

class ServerSession final : public MessageHandler {
 public:
  // A state of its own over `desktop` and `clock`, which outlive the session.
  ServerSession(Desktop& desktop, Clock& clock);
  // `state`, which outlives the session.
  explicit ServerSession(ServerState& state);
  ~ServerSession() override;
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  void on_message(const JsonValue& message, const ReplySink& reply) override;
  // The screenshot's kept memory goes: the capture's buffers, the pipeline's threads and buffers.
  void on_idle() override;
  // Held keys and buttons are released and the posted events waited for.
  void on_input_end() override;
  bool stop_requested() override;

 private:
  std::unique_ptr<ServerState> own_state_;
  ServerState& state_;
};

}  // namespace zelvan

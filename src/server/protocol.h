// JSON-RPC framing and the MCP session methods.
#pragma once

#include <optional>

#include "json/json_value.h"
#include "server/message_handler.h"
#include "tools/server_state.h"

namespace zelvan {

// The reply to one parsed document, or nothing when no reply is due.
std::optional<JsonValue> handle_message(ServerState& state, const JsonValue& message);

// The replies of a batch one by one, each handed to `emit` with its element. Stops when
// `emit` returns false or the process is asked to stop.
void handle_batch(ServerState& state, const JsonValue::Array& batch, const ReplySink& emit);

// handle_message inside the failure barrier: an internal failure (an exception from a broken
// invariant) is reported on standard error and answered with internal_error_reply.
std::optional<JsonValue> handle_behind_barrier(ServerState& state, const JsonValue& message);

}  // namespace zelvan

// The JSON-RPC replies that the protocol and the transport both write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/json_value.h"

namespace zelvan {

JsonValue success_response(JsonValue id, JsonValue result);
JsonValue error_response(JsonValue id, std::int64_t code, std::string message);

// The reply to a document whose handling failed internally, or nothing when it has no id.
std::optional<JsonValue> internal_error_reply(const JsonValue& message);

}  // namespace zelvan

#include "server/responses.h"

#include <utility>

#include "tools/tool_result.h"

namespace zelvan {

JsonValue success_response(JsonValue id, JsonValue result) {
  return JsonValue::object({{"id", std::move(id)}, {"jsonrpc", "2.0"}, {"result", std::move(result)}});
}

JsonValue error_response(JsonValue id, std::int64_t code, std::string message) {
  return JsonValue::object({{"error", JsonValue::object({{"code", code}, {"message", std::move(message)}})},
                            {"id", std::move(id)},
                            {"jsonrpc", "2.0"}});
}

std::optional<JsonValue> internal_error_reply(const JsonValue& message) {
  const JsonValue* id = message.find("id");
  if (id == nullptr || id->is_null()) return std::nullopt;
  ToolResult failed = error_result("internal error while running the tool");
  return success_response(*id, tool_result_json(std::move(failed)));
}

}  // namespace zelvan

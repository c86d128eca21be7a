#include "server/protocol.h"

#include <cstdio>
#include <exception>

#include "common/version.h"
#include "server/catalogue.h"
#include "server/responses.h"
#include "server/tool_call.h"

namespace zelvan {
namespace {

constexpr const char* kInstructions =
    "Control this computer's screen, mouse and keyboard. Take a screenshot first; every coordinate is in that "
    "screenshot's pixel space. Never delete files, pay or send money: ask the user to do those steps.";

JsonValue empty_object() { return JsonValue(JsonValue::Object{}); }

// A member of a message, or an empty object when it is absent. Referenced, not copied:
// arguments can be large.
const JsonValue& member_or_empty_object(const JsonValue& message, std::string_view key) {
  static const JsonValue kEmptyObject = empty_object();
  const JsonValue* member = message.find(key);
  return member != nullptr ? *member : kEmptyObject;
}

// A date-shaped version ("2025-06-18") is echoed; anything else gets ours.
JsonValue negotiated_version(const JsonValue& params) {
  const JsonValue* requested = params.find("protocolVersion");
  if (requested != nullptr && requested->is_string()) {
    const std::string& v = requested->as_string();
    if (v.size() == 10 && v[4] == '-' && v[7] == '-') return v;
  }
  return "2025-06-18";
}

JsonValue initialize_result(const JsonValue& params) {
  return JsonValue::object({
      {"capabilities", JsonValue::object({{"tools", JsonValue::object({{"listChanged", false}})}})},
      {"instructions", kInstructions},
      {"protocolVersion", negotiated_version(params)},
      {"serverInfo", JsonValue::object({{"name", kServerName}, {"version", kServerVersion}})},
  });
}

JsonValue tools_call(ServerState& state, const JsonValue& id, const JsonValue& params) {
  const JsonValue* name_member = params.find("name");
  const std::string name = name_member != nullptr && name_member->is_string() ? name_member->as_string() : "";
  auto result = call_tool(state, name, member_or_empty_object(params, "arguments"));
  if (!result) return error_response(id, -32602, "unknown tool: " + name);
  return success_response(id, tool_result_json(std::move(*result)));
}

JsonValue dispatch_request(ServerState& state, const JsonValue& id, const std::string& method,
                           const JsonValue& message) {
  const JsonValue& params = member_or_empty_object(message, "params");
  if (method == "ping") return success_response(id, empty_object());
  if (method == "initialize") return success_response(id, initialize_result(params));
  if (method == "tools/list") return success_response(id, JsonValue::object({{"tools", tool_catalogue()}}));
  if (method == "tools/call") return tools_call(state, id, params);
  return error_response(id, -32601, "method not found: " + method);
}

std::optional<JsonValue> handle_single(ServerState& state, const JsonValue& message) {
  const JsonValue* id = message.find("id");
  const JsonValue* method = message.find("method");
  const bool has_method = method != nullptr && method->is_string();
  if (id == nullptr) {
    if (has_method) return std::nullopt;  // a notification: nothing runs
    return error_response(nullptr, -32600, "invalid request");
  }
  if (!has_method) {
    if (message.find("result") != nullptr || message.find("error") != nullptr) return std::nullopt;
    return error_response(*id, -32600, "invalid request");
  }
  if (id->is_null()) return error_response(nullptr, -32600, "invalid request");
  return dispatch_request(state, *id, method->as_string(), message);
}

}  // namespace

std::optional<JsonValue> handle_message(ServerState& state, const JsonValue& message) {
  if (!message.is_array()) return handle_single(state, message);
  JsonValue::Array replies;
  handle_batch(state, message.as_array(), [&](const JsonValue&, JsonValue&& reply) {
    replies.push_back(std::move(reply));
    return true;
  });
  if (replies.empty()) return std::nullopt;
  return JsonValue(std::move(replies));
}

void handle_batch(ServerState& state, const JsonValue::Array& batch, const ReplySink& emit) {
  for (const auto& element : batch) {
    if (state.clock.stop_requested()) return;
    // Each element behind its own barrier, so that a failure inside one costs only its own
    // reply and never the replies of the elements already answered.
    if (auto reply = handle_behind_barrier(state, element); reply && !emit(element, std::move(*reply))) return;
  }
}

std::optional<JsonValue> handle_behind_barrier(ServerState& state, const JsonValue& message) {
  try {
    return handle_message(state, message);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelvan-desktop: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "zelvan-desktop: internal error\n");
  }
  return internal_error_reply(message);
}

}  // namespace zelvan

// The shape of every tool entry: the server state and the call's arguments in, a result
// or an error text out (the error text becomes a failed ToolResult).
#pragma once

#include <expected>
#include <string>

#include "main/json/json_value.h"
#include "server/server_state.h"
#include "server/tool_result.h"

namespace zelvan {

using ToolOutcome = std::expected<ToolResult, std::string>;

}  // namespace zelvan

#pragma once

#include "server/tools/tool_entry.h"

namespace zelvan {

ToolOutcome screenshot_tool(ServerState& state, const JsonValue& arguments);

}  // namespace zelvan

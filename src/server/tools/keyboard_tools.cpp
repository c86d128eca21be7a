#include "server/tools/keyboard_tools.h"

namespace zelvan {

ToolOutcome key_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("key")); }

ToolOutcome type_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("type")); }

}  // namespace zelvan

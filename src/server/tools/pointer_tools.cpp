#include "server/tools/pointer_tools.h"

namespace zelvan {

ToolOutcome move_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("move")); }

ToolOutcome click_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("click")); }

ToolOutcome double_click_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("double_click")); }

ToolOutcome drag_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("drag")); }

ToolOutcome scroll_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("scroll")); }

}  // namespace zelvan

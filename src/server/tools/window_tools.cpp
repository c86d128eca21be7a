#include "server/tools/window_tools.h"

namespace zelvan {

ToolOutcome list_windows_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("list_windows")); }

ToolOutcome focus_window_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("focus_window")); }

}  // namespace zelvan

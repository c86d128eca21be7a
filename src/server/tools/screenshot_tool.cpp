#include "server/tools/screenshot_tool.h"

namespace zelvan {

ToolOutcome screenshot_tool(ServerState&, const JsonValue&) { return std::unexpected(tool_unavailable_text("screenshot")); }

}  // namespace zelvan

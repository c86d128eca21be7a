#include "server/tool_call.h"

#include <array>
#include <utility>

#include "server/catalogue.h"
#include "server/tools/keyboard_tools.h"
#include "server/tools/permissions_tool.h"
#include "server/tools/pointer_tools.h"
#include "server/tools/screenshot_tool.h"
#include "server/tools/window_tools.h"

namespace zelvan {
namespace {

using ToolEntry = ToolOutcome (*)(ServerState&, const JsonValue&);

constexpr std::array<std::pair<std::string_view, ToolEntry>, 11> kTools{{
    {"screenshot", screenshot_tool},
    {"click", click_tool},
    {"double_click", double_click_tool},
    {"move", move_tool},
    {"drag", drag_tool},
    {"type", type_tool},
    {"key", key_tool},
    {"scroll", scroll_tool},
    {"list_windows", list_windows_tool},
    {"focus_window", focus_window_tool},
    {"permissions", permissions_tool},
}};

std::expected<ToolResult, std::string> dispatch_tool(ServerState& state, std::string_view name,
                                                     const JsonValue& arguments) {
  for (const auto& [tool_name, entry] : kTools) {
    if (tool_name == name) return entry(state, arguments);
  }
  return std::unexpected("unknown tool: " + std::string(name));
}

}  // namespace

std::expected<ToolResult, UnknownTool> call_tool(ServerState& state, std::string_view name,
                                                 const JsonValue& arguments) {
  if (!is_catalogue_tool(name)) return std::unexpected(UnknownTool{});
  auto outcome = dispatch_tool(state, name, arguments);
  if (!outcome) return error_result(std::move(outcome.error()));
  return std::move(*outcome);
}

}  // namespace zelvan

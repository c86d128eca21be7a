// The outcome of one tool call and its MCP JSON form.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "main/json/json_value.h"

namespace zelvan {

struct TextContent {
  std::string text;
};

struct ImageContent {
  std::string data;  // Base64
  std::string mime_type;
};

using ContentItem = std::variant<TextContent, ImageContent>;

struct ToolResult {
  std::vector<ContentItem> content;
  bool is_error = false;
};

ToolResult text_result(std::string text);
ToolResult error_result(std::string text);

// {"content":[...]} with "isError":true only when flagged. Consumes the result so that a
// large image payload is moved into the reply rather than copied.
JsonValue tool_result_json(ToolResult&& result);

}  // namespace zelvan

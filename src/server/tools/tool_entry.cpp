#include "server/tools/tool_entry.h"

namespace zelvan {

std::string tool_unavailable_text(std::string_view tool) {
  return std::string(tool) + " is not available in this build";
}

}  // namespace zelvan

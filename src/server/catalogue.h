// The eleven tools the server offers, with the descriptions and input schemas the client reads.
#pragma once

#include <string_view>

#include "main/json/json_value.h"

namespace zelvan {

JsonValue tool_catalogue();

// The input schema of a tool that acts at one screenshot position: x and y plus `own_properties`.
JsonValue pointer_schema(const JsonValue& own_properties);

// Exact, case-sensitive name test against the catalogue.
bool is_catalogue_tool(std::string_view name);

}  // namespace zelvan

// The vocabulary of key names the `key` tool understands, with synonyms from several
// desktop systems.
#pragma once

#include <optional>
#include <string_view>

#include "native/desktop.h"

namespace zelvan {

// The key `name` stands for, after trimming white space and lower-casing A to Z; absent
// when it names no key.
std::optional<InputKey> parse_key_name(std::string_view name);

// Control, Option, Shift or Command.
bool is_modifier(const InputKey& key);

}  // namespace zelvan

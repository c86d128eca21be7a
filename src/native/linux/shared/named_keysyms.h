// The keysym of each named key. X11 and xkbcommon share the keysym numbers, so the X11 and
// Wayland back ends press the same keysyms: Command is Super_L and Option is Alt_L.
#pragma once

#include <cstdint>

#include "native/desktop.h"

namespace zelvan {

std::uint32_t keysym_for_named_key(NamedKey key);

}  // namespace zelvan

// Input posted with SendInput: the pointer in absolute virtual-desktop coordinates, keys by
// virtual key (the character's key in the foreground window's layout), text as Unicode strokes.
#pragma once

#include <memory>

#include "native/desktop.h"

namespace zelvan::windows {

std::unique_ptr<InputBackend> open_win32_input();

}  // namespace zelvan::windows

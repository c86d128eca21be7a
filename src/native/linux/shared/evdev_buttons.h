// The evdev codes of the mouse buttons, which Wayland's virtual pointer and mutter's remote
// desktop both take.
#pragma once

#include <linux/input-event-codes.h>

#include <cstdint>

#include "native/desktop.h"

namespace zelvan::linux_shared {

constexpr std::uint32_t evdev_button(MouseButton button) {
  switch (button) {
    case MouseButton::left: return BTN_LEFT;
    case MouseButton::right: return BTN_RIGHT;
    case MouseButton::middle: return BTN_MIDDLE;
  }
  return BTN_LEFT;
}

}  // namespace zelvan::linux_shared

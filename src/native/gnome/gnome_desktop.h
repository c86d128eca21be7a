// The desktop of a GNOME Wayland session (mutter and GNOME Shell).
#pragma once

#include <memory>

#include "native/desktop.h"

namespace zelvan::gnome {

std::unique_ptr<Desktop> make_gnome_desktop();

}  // namespace zelvan::gnome

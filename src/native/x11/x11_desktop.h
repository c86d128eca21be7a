// The desktop of an X11 session; src/native/linux decides when it serves.
#pragma once

#include <chrono>
#include <memory>

#include "native/desktop.h"

namespace zelvan::x11 {

std::unique_ptr<Desktop> make_x11_desktop();
// With another limit on the wait for each answer of the X server than the users' 3 s
// (kAnswerLimit), for a test that waits it out at each step.
std::unique_ptr<Desktop> make_x11_desktop(std::chrono::seconds answer_limit);

}  // namespace zelvan::x11

// Posted events as short readable lines, so a test can compare a whole sequence at once:
// "v Command" / "^ Command" (key down / up), "v c", "media v VolumeUp", "move 3,4",
// "left_drag 3,4", "left down 1" (click state), "scroll -3", "scroll 0,-2", "text ab".
#pragma once

#include <string>
#include <vector>

#include "support/fake_desktop.h"

namespace zelvan::testing {

std::string key_name(const InputKey& key);
std::string describe(const PostedEvent& event);
std::vector<std::string> describe(const std::vector<PostedEvent>& events);

}  // namespace zelvan::testing

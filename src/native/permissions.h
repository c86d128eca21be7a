// The two privacy permissions and the texts every back end shares about them.
#pragma once

#include <string>
#include <string_view>

namespace zelvan {

enum class Permission { screen_recording, accessibility };

// The Korean text that sends the client to the permissions tool when input is not allowed;
// `detail` goes in the parentheses at its end.
std::string input_permission_text(std::string_view detail);

// "simulating input failed: ({detail})"
std::string input_failure_text(std::string_view detail);

}  // namespace zelvan

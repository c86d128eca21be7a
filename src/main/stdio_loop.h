// The line channel: one JSON document per input line, one reply line per answered document.
#pragma once

#include "server/server_state.h"

namespace zelvan {

// Serves requests from `input_fd` to `output_fd` until end of input, an input failure or an
// output failure, then closes the input controller. Never throws.
void serve_stdio(ServerState& state, int input_fd, int output_fd);

}  // namespace zelvan

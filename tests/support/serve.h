// Runs the real line loop over a given input and returns the lines it wrote.
#pragma once

#include <string>
#include <vector>

#include "server/message_handler.h"
#include "tools/server_state.h"

namespace zelvan::testing {

std::vector<std::string> serve_lines(MessageHandler& handler, const std::string& input);
// The same for the server session over `state`.
std::vector<std::string> serve_lines(ServerState& state, const std::string& input);

}  // namespace zelvan::testing

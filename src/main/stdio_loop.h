// The line channel: one JSON document per input line, one reply line per answered document.
#pragma once

#include <chrono>
#include <cstddef>

#include "server/message_handler.h"

namespace zelvan {

// The longest line read as a message, in bytes (its line feed not counted). The largest
// request an assistant sends, a `type` of the longest text with every character escaped,
// is a small fraction of it.
inline constexpr std::size_t kMaxLineBytes = 1u << 20;

// How long the loop waits for input before it gives back the memory kept between
// screenshots (the capture's buffers, the pipeline's threads and buffers, the reply buffer).
inline constexpr std::chrono::milliseconds kIdleRelease{15'000};

// Serves the documents read from `input_fd` to `handler` and writes its replies to
// `output_fd` until end of input, an input failure, an output failure or a stop request (the
// handler's, or `stop_fd` becoming readable while the loop waits for input), then tells the
// handler that the input has ended. After a reply, a wait for input that lasts `idle` gives
// back the loop's buffers and tells the handler. Never throws.
void serve_stdio(MessageHandler& handler, int input_fd, int output_fd, int stop_fd = -1,
                 std::chrono::milliseconds idle = kIdleRelease);

}  // namespace zelvan

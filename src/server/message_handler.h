// What a transport serves: it reads documents and writes replies, and the handler behind it
// answers them. The transport knows this interface and the JSON-RPC replies, not the tools.
#pragma once

#include <functional>

#include "json/json_value.h"

namespace zelvan {

// Takes one reply with the document or batch element it answers, as soon as it is made, so
// that a large batch never holds all of its replies at once; false stops the batch.
using ReplySink = std::function<bool(const JsonValue& request, JsonValue&& reply)>;

class MessageHandler {
 public:
  virtual ~MessageHandler() = default;

  // Answers one parsed document: a batch element by element, anything else with at most one
  // reply. An internal failure costs only its own reply; nothing escapes.
  virtual void on_message(const JsonValue& message, const ReplySink& reply) = 0;
  // Input has paused for the idle period since the last reply: what is kept from one request
  // to the next may go.
  virtual void on_idle() = 0;
  // Nothing more will be read (end of input, a failure, a stop): what outlives requests goes.
  virtual void on_input_end() = 0;
  // Whether the process has been asked to stop, checked before each line.
  virtual bool stop_requested() = 0;
};

}  // namespace zelvan

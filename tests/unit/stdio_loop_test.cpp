// The line loop as its handler sees it: documents in, replies out, and one word at the end
// whichever way the loop ends.
#include "main/stdio_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/serve.h"

namespace zelvan {
namespace {

// Answers every document, and every element of a batch, with the document itself.
class EchoHandler final : public MessageHandler {
 public:
  void on_message(const JsonValue& message, const ReplySink& reply) override {
    ++messages;
    if (!message.is_array()) {
      reply(message, JsonValue(message));
      return;
    }
    for (const JsonValue& element : message.as_array()) {
      if (!reply(element, JsonValue(element))) return;
    }
  }
  void on_idle() override {}
  void on_input_end() override { ++ends; }
  bool stop_requested() override { return stop_after && messages >= *stop_after; }

  int messages = 0;
  int ends = 0;
  std::optional<int> stop_after;
};

TEST(StdioLoop, EveryWayOutTellsTheHandlerOnceAndHandsItNothingAfter) {
  const struct {
    const char* why;
    std::string input;
    std::optional<int> stop_after;
    int messages;
    std::vector<std::string> lines;
  } cases[] = {
      {"end of input", "1\n[2,{\"a\":3}]\n \t\n{}", std::nullopt, 3, {"1", R"([2,{"a":3}])", "{}"}},
      {"not UTF-8", "1\n\xff\n2\n", std::nullopt, 1, {"1"}},
      {"a stop", "1\n2\n", 1, 1, {"1"}},
  };
  for (const auto& c : cases) {
    EchoHandler handler;
    handler.stop_after = c.stop_after;
    EXPECT_EQ(testing::serve_lines(handler, c.input), c.lines) << c.why;
    EXPECT_EQ(handler.ends, 1) << c.why;
    EXPECT_EQ(handler.messages, c.messages) << c.why;
  }
}

TEST(StdioLoop, AFailedWriteEndsTheLoopAndTellsTheHandler) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(write(input[1], "1\n2\n", 4), 4);
  close(input[1]);
  const int unwritable = open("/dev/null", O_RDONLY);
  EchoHandler handler;
  serve_stdio(handler, input[0], unwritable);
  close(input[0]);
  close(unwritable);
  EXPECT_EQ(handler.messages, 1);
  EXPECT_EQ(handler.ends, 1);
}

}  // namespace
}  // namespace zelvan

// Serves the protocol transcript through the real line loop and compares every reply line.
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>

#include "support/fake_desktop.h"
#include "support/serve.h"

namespace zelvan {
namespace {

struct Transcript {
  std::string input;
  std::vector<std::string> expected_replies;
  std::vector<std::string> request_of_reply;  // the request each expected reply answers
};

Transcript load(const std::string& path) {
  std::ifstream file(path);
  Transcript t;
  std::string line, last_request;
  while (std::getline(file, line)) {
    if (line.rfind("> ", 0) == 0 || line == ">") {
      last_request = line.size() > 2 ? line.substr(2) : "";
      t.input += last_request + "\n";
    } else if (line.rfind("< ", 0) == 0) {
      t.expected_replies.push_back(line.substr(2));
      t.request_of_reply.push_back(last_request);
    }
  }
  return t;
}

TEST(ProtocolTranscript, EveryRequestGetsExactlyItsReply) {
  const Transcript t = load(std::string(ZELVAN_TEST_DATA) + "/protocol.transcript");
  ASSERT_FALSE(t.expected_replies.empty());
  testing::FakeClock clock;
  testing::FakeDesktop desktop(clock);
  ServerState state(desktop, clock);
  const std::vector<std::string> replies = testing::serve_lines(state, t.input);
  for (std::size_t i = 0; i < t.expected_replies.size() && i < replies.size(); ++i) {
    EXPECT_EQ(replies[i], t.expected_replies[i]) << "reply to: " << t.request_of_reply[i];
  }
  EXPECT_EQ(replies.size(), t.expected_replies.size());
}

}  // namespace
}  // namespace zelvan

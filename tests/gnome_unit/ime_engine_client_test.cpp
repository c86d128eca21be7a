#include "native/gnome/ime_engine_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zelvan::gnome {
namespace {

// The client against a stand-in engine (fake_engine.py) that logs the requests it gets.
class ImeEngineClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ime-client-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ / "requests.log";
    setenv("FAKE_ENGINE_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("FAKE_ENGINE_LOG");
    unsetenv("FAKE_ENGINE_MODE");
    std::filesystem::remove_all(dir_);
  }

  static std::filesystem::path fake_engine() { return std::filesystem::path(ZELVAN_GNOME_UNIT_DIR) / "fake_engine.py"; }

  // The log without the process ids of its "start" lines.
  std::string requests() const {
    std::ifstream in(log_);
    std::string line;
    std::string out;
    while (std::getline(in, line)) out += (line.starts_with("start ") ? std::string("start") : line) + "\n";
    return out;
  }

  std::filesystem::path dir_;
  std::filesystem::path log_;
};

TEST_F(ImeEngineClientTest, CommitSwitchesCommitsAndRestoresAndTheEndOfInputFollows) {
  {
    auto client = ImeEngineClient::start(fake_engine());
    ASSERT_TRUE(client.has_value()) << client.error();
    ASSERT_TRUE((*client)->commit("안녕하세요\ncafé \\ 😀").has_value());
    ASSERT_TRUE((*client)->commit("Ünïcödé ✓ 中文").has_value());
  }
  EXPECT_EQ(requests(),
            "start\nswitch\ncommit 안녕하세요\\ncafé \\\\ 😀\nrestore\n"
            "switch\ncommit Ünïcödé ✓ 中文\nrestore\nend of input\n");
}

TEST_F(ImeEngineClientTest, StartFailuresSayWhatIsMissing) {
  const auto missing = ImeEngineClient::start(dir_ / "no-such-engine");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "the input-method engine program " + (dir_ / "no-such-engine").string() +
                                 " cannot be started: No such file or directory");

  setenv("FAKE_ENGINE_MODE", "no-ibus", 1);
  const auto no_ibus = ImeEngineClient::start(fake_engine());
  ASSERT_FALSE(no_ibus.has_value());
  EXPECT_EQ(no_ibus.error(), "IBus is not running here");
}

// The engine restores by itself when it refuses a switch: nothing more is sent.
TEST_F(ImeEngineClientTest, RefusedSwitchFailsWithTheEnginesReason) {
  setenv("FAKE_ENGINE_MODE", "refuse-switch", 1);
  auto client = ImeEngineClient::start(fake_engine());
  ASSERT_TRUE(client.has_value()) << client.error();
  const auto committed = (*client)->commit("x");
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error(), "no focused text field");
  EXPECT_EQ(requests(), "start\nswitch\n");
}

// A helper that dies amid a commit is replaced before the call returns (the new one gives
// back what the dead one left switched), and the next commit goes through it.
TEST_F(ImeEngineClientTest, DeadEngineIsReplacedAtOnce) {
  setenv("FAKE_ENGINE_MODE", "die-on-commit", 1);
  auto client = ImeEngineClient::start(fake_engine());
  ASSERT_TRUE(client.has_value()) << client.error();
  const auto lost = (*client)->commit("first");
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(lost.error(), "the input-method engine ended");
  EXPECT_EQ(requests(), "start\nswitch\ncommit first\nstart\n");
  ASSERT_TRUE((*client)->commit("second").has_value());
  EXPECT_EQ(requests(), "start\nswitch\ncommit first\nstart\nswitch\ncommit second\nrestore\n");
}

}  // namespace
}  // namespace zelvan::gnome

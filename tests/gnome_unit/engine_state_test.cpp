#include "native/gnome/ibus_engine/engine_state.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zelvan::gnome {
namespace {

class EngineStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/engine-state-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    auto paths = engine_state_paths(dir_.c_str());
    ASSERT_TRUE(paths.has_value());
    paths_ = *paths;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  EngineStatePaths paths_;
};

TEST_F(EngineStateTest, PathsNeedTheRuntimeDirectory) {
  for (const char* missing : {static_cast<const char*>(nullptr), ""}) {
    const auto paths = engine_state_paths(missing);
    ASSERT_FALSE(paths.has_value());
    EXPECT_EQ(paths.error(),
              "XDG_RUNTIME_DIR is not set: the input-method engine has nowhere to note the user's engine");
  }
  EXPECT_EQ(paths_.state, dir_ / "zelvan-desktop-ibus-engine.state");
  EXPECT_EQ(paths_.lock, dir_ / "zelvan-desktop-ibus-engine.lock");
}

TEST_F(EngineStateTest, SavedEngineIsWrittenReadAndRemoved) {
  auto none = read_saved_engine(paths_.state);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());

  ASSERT_TRUE(write_saved_engine(paths_.state, "xkb:us::eng").has_value());
  ASSERT_TRUE(write_saved_engine(paths_.state, "hangul").has_value());  // replaces, whole
  const auto saved = read_saved_engine(paths_.state);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->value_or("(none)"), "hangul");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "zelvan-desktop-ibus-engine.state.new"));

  ASSERT_TRUE(remove_saved_engine(paths_.state).has_value());
  ASSERT_TRUE(remove_saved_engine(paths_.state).has_value());  // already gone is fine
  EXPECT_FALSE(read_saved_engine(paths_.state)->has_value());
}

TEST_F(EngineStateTest, WriteIntoAMissingFolderFails) {
  const auto written = write_saved_engine(dir_ / "gone" / "state", "xkb:us::eng");
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().find("cannot create"), std::string::npos) << written.error();
}

TEST(EngineSwitchRule, OnlyOurEngineOrNoneMeansTheSwitchWasLeftInPlace) {
  EXPECT_TRUE(switch_left_in_place(""));
  EXPECT_TRUE(switch_left_in_place("zelvan-desktop-1234"));
  EXPECT_FALSE(switch_left_in_place("xkb:us::eng"));
  EXPECT_FALSE(switch_left_in_place("hangul"));
  EXPECT_FALSE(switch_left_in_place("my-zelvan-desktop"));
}

// The lock holds against another process and is free again once that process dies, however
// it died.
TEST_F(EngineStateTest, LockIsExclusiveAcrossProcessesAndDiesWithItsHolder) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto lock = EngineLock::acquire(paths_.lock, std::chrono::milliseconds(0));
    const char answer = lock ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    pause();  // until killed
    _exit(0);
  }
  close(ready[1]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  close(ready[0]);
  ASSERT_EQ(answer, 'y');

  const auto refused = EngineLock::acquire(paths_.lock, std::chrono::milliseconds(0));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "another zelvan-desktop server kept typing through IBus for longer than 0 ms");

  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  auto mine = EngineLock::acquire(paths_.lock, std::chrono::milliseconds(0));
  EXPECT_TRUE(mine.has_value()) << mine.error();
}

}  // namespace
}  // namespace zelvan::gnome

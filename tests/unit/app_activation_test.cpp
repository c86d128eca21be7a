#include "native/app_activation.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace zelvan {
namespace {

using Argv = std::vector<std::string>;

// Records each program it is asked to run and answers from a script of exit results.
struct RecordingRunner {
  explicit RecordingRunner(std::vector<bool> exit_results = {}) : answers(std::move(exit_results)) {}
  std::vector<bool> answers;
  std::vector<Argv> runs;
  ProgramRunner runner() {
    return [this](const Argv& argv) {
      runs.push_back(argv);
      return runs.size() <= answers.size() && answers[runs.size() - 1];
    };
  }
};

WindowRecord window(std::uint32_t pid, std::string app) {
  WindowRecord record;
  record.pid = pid;
  record.app = std::move(app);
  return record;
}

TEST(AppActivation, ScriptNamesTheProcessById) {
  EXPECT_EQ(frontmost_script(4242),
            "tell application \"System Events\" to set frontmost of (first process whose unix id "
            "is 4242) to true");
}

TEST(AppActivation, OsascriptSuccessEndsTheAttempt) {
  RecordingRunner run{{true}};
  EXPECT_TRUE(activate_app(window(77, "Notes"), run.runner()).has_value());
  ASSERT_EQ(run.runs.size(), 1u);
  EXPECT_EQ(run.runs[0], (Argv{"osascript", "-e", frontmost_script(77)}));
}

TEST(AppActivation, FallsBackToOpenByName) {
  RecordingRunner run{{false, true}};
  EXPECT_TRUE(activate_app(window(77, "Notes"), run.runner()).has_value());
  ASSERT_EQ(run.runs.size(), 2u);
  EXPECT_EQ(run.runs[1], (Argv{"open", "-a", "Notes"}));
}

TEST(AppActivation, SkipsWhatItCannotUse) {
  RecordingRunner by_name{{true}};
  EXPECT_TRUE(activate_app(window(0, "Notes"), by_name.runner()).has_value());
  EXPECT_EQ(by_name.runs, (std::vector<Argv>{{"open", "-a", "Notes"}}));

  RecordingRunner nothing;
  const auto result = activate_app(window(0, ""), nothing.runner());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "could not bring the app to the front");
  EXPECT_TRUE(nothing.runs.empty());

  RecordingRunner both_fail{{false, false}};
  const auto failed = activate_app(window(9, "Ghost"), both_fail.runner());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "could not bring the app to the front");
  EXPECT_EQ(both_fail.runs.size(), 2u);
}

TEST(RunProgramQuietly, ReportsExitStatusAndStartFailures) {
  EXPECT_TRUE(run_program_quietly({"true"}));
  EXPECT_FALSE(run_program_quietly({"false"}));
  EXPECT_FALSE(run_program_quietly({"zelvan-no-such-program"}));
  EXPECT_FALSE(run_program_quietly({"sh", "-c", "kill -TERM $$"}));
  EXPECT_FALSE(run_program_quietly({}));
}

TEST(RunProgramQuietly, ChildGetsTheNullDeviceAndDefaultSigpipe) {
  // The server runs with SIGPIPE ignored; the child must not inherit that.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const std::string check =
      "test \"$(readlink /proc/$$/fd/0)\" = /dev/null && "
      "test \"$(readlink /proc/$$/fd/1)\" = /dev/null && "
      "mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status) && "
      "test $(( 0x$mask & 0x1000 )) -eq 0";
  EXPECT_TRUE(run_program_quietly({"sh", "-c", check}));
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace zelvan

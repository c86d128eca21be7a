// The stop signals and the waits they end. The handlers are process-wide, so each case runs
// in a child process of its own.
#include "native/stop_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace zelvan {
namespace {

using namespace std::chrono_literals;

class StopSignals : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

struct SignalCase {
  const char* name;
  std::optional<std::chrono::nanoseconds> teardown;  // begun before the signals, with this bound
  std::vector<int> signals;
  int exit_code;  // 0: the process lived on with a stop requested
};

TEST_F(StopSignals, OnlyASignalAfterTheTeardownsBoundEndsTheProcess) {
  const SignalCase cases[] = {
      {"Ctrl-C, then the client's SIGTERM", std::nullopt, {SIGINT, SIGTERM}, 0},
      {"three at once", std::nullopt, {SIGHUP, SIGTERM, SIGINT}, 0},
      {"within the teardown's bound", 1h, {SIGTERM, SIGINT}, 0},
      {"after the teardown's bound", 0ns, {SIGTERM}, 128 + SIGTERM},
      {"after the bound, the first of two", 0ns, {SIGINT, SIGTERM}, 128 + SIGINT},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          StopRequest stop;
          stop_on_signals(stop);
          if (c.teardown) stop.begin_teardown(*c.teardown);
          for (int signal_number : c.signals) std::raise(signal_number);
          _exit(stop.requested() ? 0 : 1);
        },
        ::testing::ExitedWithCode(c.exit_code), "");
  }
}

const char* name_of(WaitOutcome outcome) {
  switch (outcome) {
    case WaitOutcome::ready: return "ready";
    case WaitOutcome::late: return "late";
    case WaitOutcome::stopped: return "stopped";
  }
  return "?";
}

// Runs `wait` in a child process with the stop signals installed and reports its outcome.
template <typename Wait>
void expect_outcome(Wait wait, const char* expected) {
  EXPECT_EXIT(
      {
        StopRequest stop;
        stop_on_signals(stop);
        int never[2];
        if (::pipe(never) != 0) _exit(2);
        std::fprintf(stderr, "outcome: %s\n", name_of(wait(stop, never[0])));
        _exit(0);
      },
      ::testing::ExitedWithCode(0), std::string("outcome: ") + expected);
}

TEST_F(StopSignals, AStopEndsAWaitOnTheServerAtOnceBeforeTheTeardown) {
  const auto far = [] { return StopRequest::TimePoint::clock::now() + 60s; };
  expect_outcome(
      [&](StopRequest& stop, int fd) {
        stop.request();
        return wait_readable(fd, far());
      },
      "stopped");
  // Whichever thread the signal reaches, the wait ends: interrupted, or by the descriptor.
  expect_outcome(
      [&](StopRequest&, int fd) {
        std::thread signaller([] { ::kill(::getpid(), SIGTERM); });
        const WaitOutcome outcome = wait_readable(fd, far());
        signaller.join();
        return outcome;
      },
      "stopped");
}

TEST_F(StopSignals, DuringTheTeardownTheStopNoLongerEndsWaitsButTheBoundDoes) {
  expect_outcome(
      [](StopRequest& stop, int) {
        stop.request();
        stop.begin_teardown(1h);
        int answered[2];
        if (::pipe(answered) != 0 || ::write(answered[1], "x", 1) != 1) _exit(2);
        return wait_readable(answered[0], StopRequest::TimePoint::clock::now() + 60s);
      },
      "ready");
  expect_outcome(
      [](StopRequest& stop, int fd) {
        stop.request();
        stop.begin_teardown(0ns);
        return wait_readable(fd, StopRequest::TimePoint::clock::now() + 60s);
      },
      "late");
}

}  // namespace
}  // namespace zelvan

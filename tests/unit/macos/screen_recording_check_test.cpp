#include "native/macos/screen_recording_check.h"

#include <gtest/gtest.h>

namespace zelvan::macos {
namespace {

// The two system answers, and how often each was asked.
struct Answers {
  bool preflight = false;
  bool content = false;
  int preflights = 0;
  int content_questions = 0;

  ScreenRecordingCheck check() {
    return ScreenRecordingCheck([this] { return ++preflights, preflight; },
                                [this] { return ++content_questions, content; });
  }
};

TEST(ScreenRecordingCheck, APreflightYesNeedsNoOtherQuestion) {
  Answers answers{.preflight = true};
  ScreenRecordingCheck check = answers.check();
  EXPECT_TRUE(check.granted());
  EXPECT_TRUE(check.granted());
  EXPECT_EQ(answers.content_questions, 0);
}

// A command-line child whose preflight says no while ScreenCaptureKit shares the content.
TEST(ScreenRecordingCheck, APreflightNoIsPutToScreenCaptureKitOnceAndItsAnswerTrusted) {
  for (const bool content : {true, false}) {
    Answers answers{.preflight = false, .content = content};
    ScreenRecordingCheck check = answers.check();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(check.granted(), content);
    EXPECT_EQ(answers.content_questions, 1);
    EXPECT_EQ(answers.preflights, 3);  // the preflight is still asked each time
    // The answer stands even if the content would come now: the process keeps its first answers.
    answers.content = !content;
    EXPECT_EQ(check.granted(), content);
  }
}

// A preflight that turns to yes (a grant the system applies at once) is taken when it does.
TEST(ScreenRecordingCheck, ALaterPreflightYesCounts) {
  Answers answers{.preflight = false, .content = false};
  ScreenRecordingCheck check = answers.check();
  EXPECT_FALSE(check.granted());
  answers.preflight = true;
  EXPECT_TRUE(check.granted());
  EXPECT_EQ(answers.content_questions, 1);
}

}  // namespace
}  // namespace zelvan::macos

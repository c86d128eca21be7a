#include "native/kde/kwin_scripts.h"

#include <gtest/gtest.h>

namespace zelvan::kde {
namespace {

TEST(KWinScripts, TheScriptsAnswerTheGivenNameWithTheTagAndQuoteWhatTheyEmbed) {
  const std::string list = window_list_script(":1.42", "7");
  EXPECT_NE(list.find(R"(callDBus(":1.42", "/org/zelvan/Desktop/KWinScript", "org.zelvan.Desktop.KWinScript", "Answer")"),
            std::string::npos);
  EXPECT_NE(list.find(R"(tag: "7")"), std::string::npos);
  // A uuid with a quote in it stays one string literal.
  const std::string activate = activation_script(":1.42", "8", "{a\"b}");
  EXPECT_NE(activate.find(R"("{a\"b}")"), std::string::npos);
}

TEST(KWinScripts, AnAnswerIsReadIntoWindowsInItsOrder) {
  const auto windows = read_window_answer(
      R"({"tag":"3","windows":[)"
      R"({"uuid":"{1}","caption":"Editor — a.txt","app":"kate","pid":41,"x":10.4,"y":-20,"width":640,"height":480,"minimized":false,"active":true},)"
      R"({"uuid":"{2}","caption":"","app":"","pid":0,"x":0,"y":0,"width":0,"height":0,"minimized":true,"active":false}]})",
      "3");
  ASSERT_TRUE(windows) << windows.error();
  ASSERT_EQ(windows->size(), 2u);
  EXPECT_EQ((*windows)[0], (KWinWindow{"{1}", "Editor — a.txt", "kate", 41, Rect{10, -20, 640, 480}, false, true}));
  EXPECT_EQ((*windows)[1], (KWinWindow{"{2}", "", "", 0, Rect{0, 0, 0, 0}, true, false}));
}

TEST(KWinScripts, AnswersForAnotherRequestOrWithoutTheFieldsAreRefused) {
  const char* answers[] = {
      R"({"tag":"2","windows":[]})",                               // an earlier request's
      R"({"windows":[]})",                                        // no tag
      R"({"tag":"3","windows":{}})",                              // no list
      R"({"tag":"3","windows":[{"uuid":"{1}","caption":"x"}]})",  // fields missing
      R"({"tag":"3","windows":[{"uuid":"{1}","caption":"x","app":"a","pid":1,"x":"0","y":0,"width":1,"height":1}]})",
      "not json",
  };
  for (const char* answer : answers) EXPECT_FALSE(read_window_answer(answer, "3")) << answer;
  EXPECT_TRUE(read_window_answer(R"({"tag":"3","windows":[]})", "3"));
}

}  // namespace
}  // namespace zelvan::kde

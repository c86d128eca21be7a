#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/session.h"

namespace zelvan::testing {
namespace {

WindowRecord window(std::uint32_t id, std::string app, std::string title) {
  WindowRecord w;
  w.id = id;
  w.app = std::move(app);
  w.title = std::move(title);
  w.pid = 1000 + id;
  w.bounds.width = 800;
  w.bounds.height = 600;
  return w;
}

class WindowToolsTest : public ::testing::Test {
 protected:
  Session session;

  Session::Outcome focus(std::string_view arguments) {
    return session.call_tool_text("focus_window", arguments);
  }
  void expect_focused(std::string_view arguments, std::size_t index) {
    const WindowRecord& target = session.desktop.windows.at(index);
    const Session::Outcome outcome = focus(arguments);
    EXPECT_FALSE(outcome.is_error) << arguments << ": " << outcome.text;
    EXPECT_EQ(outcome.text, "focused window " + std::to_string(target.id) + " (" + target.app +
                                " \u2014 " + target.title + ")")
        << arguments;
    ASSERT_EQ(session.desktop.brought_to_front.size(), 1u) << arguments;
    EXPECT_EQ(session.desktop.brought_to_front[0], target) << arguments;
    session.desktop.brought_to_front.clear();
  }
  void expect_failure(std::string_view arguments, std::string_view text) {
    const Session::Outcome outcome = focus(arguments);
    EXPECT_TRUE(outcome.is_error) << arguments;
    EXPECT_EQ(outcome.text, text) << arguments;
    EXPECT_TRUE(session.desktop.brought_to_front.empty()) << arguments;
  }
};

TEST_F(WindowToolsTest, ListWindowsWritesTenMembersPerWindowInOrder) {
  WindowRecord first = window(7, "Terminal", "bash \"~\"");
  first.bounds.x = -1280;
  first.bounds.y = -3;
  first.focused = true;
  WindowRecord second = window(4294967295u, "Editor", "");
  second.minimized = true;
  second.pid = 0;
  session.desktop.windows = {first, second};
  EXPECT_EQ(session.call("list_windows", R"({"ignored":1})"),
            R"({"content":[{"text":"{\"windows\":[)"
            R"({\"app\":\"Terminal\",\"focused\":true,\"height\":600,\"id\":7,\"minimized\":false,)"
            R"(\"pid\":1007,\"title\":\"bash \\\"~\\\"\",\"width\":800,\"x\":-1280,\"y\":-3},)"
            R"({\"app\":\"Editor\",\"focused\":false,\"height\":600,\"id\":4294967295,)"
            R"(\"minimized\":true,\"pid\":0,\"title\":\"\",\"width\":800,\"x\":0,\"y\":0}]}",)"
            R"("type":"text"}]})");
}

TEST_F(WindowToolsTest, ListWindowsWithNoWindowsIsAnEmptyListNotAFailure) {
  const Session::Outcome outcome = session.call_tool_text("list_windows");
  EXPECT_FALSE(outcome.is_error);
  EXPECT_EQ(outcome.text, R"({"windows":[]})");
}

TEST_F(WindowToolsTest, AnUnreachableWindowSystemFailsBothTools) {
  session.desktop.window_list_error = "cannot list windows: no X server at :9";
  for (const char* tool : {"list_windows", "focus_window"}) {
    const Session::Outcome outcome = session.call_tool_text(tool, R"({"id":1})");
    EXPECT_TRUE(outcome.is_error) << tool;
    EXPECT_EQ(outcome.text, "cannot list windows: no X server at :9") << tool;
  }
}

// Written out, so that a changed byte fails.
constexpr const char* kWindowRefusal =
    "창 목록을 읽으려면 화면 기록 권한이 필요합니다(없으면 다른 앱의 창이 보이지 않습니다). "
    "permissions 도구를 request=true 로 불러 사용자에게 시스템 설정 > 개인정보 보호 및 보안 > "
    "화면 및 시스템 오디오 기록에서 Zelvan 를 켜도록 안내하세요. 켠 뒤 앱을 다시 시작해야 할 수 있습니다.";

// Without Screen Recording macOS withholds other applications' windows, so an empty list
// would pass for "no windows": both tools say what is missing instead, whatever they were
// given. A window system that cannot be reached is still named first.
TEST_F(WindowToolsTest, WithoutScreenRecordingBothToolsSayItIsNeeded) {
  session.desktop.screen_recording = false;
  const struct {
    const char* tool;
    const char* arguments;
    std::vector<WindowRecord> windows;
  } cases[] = {
      {"list_windows", "{}", {}},
      {"list_windows", "{}", {window(42, "Editor", "notes")}},
      {"focus_window", R"({"id":42})", {window(42, "Editor", "notes")}},
      {"focus_window", R"({"title":"notes"})", {window(42, "Editor", "notes")}},
      {"focus_window", "{}", {}},
  };
  for (const auto& c : cases) {
    session.desktop.windows = c.windows;
    const Session::Outcome outcome = session.call_tool_text(c.tool, c.arguments);
    EXPECT_TRUE(outcome.is_error) << c.tool << " " << c.arguments;
    EXPECT_EQ(outcome.text, kWindowRefusal) << c.tool << " " << c.arguments;
  }
  EXPECT_TRUE(session.desktop.brought_to_front.empty());
  session.desktop.window_list_error = "cannot list windows: no X server at :9";
  EXPECT_EQ(session.call_tool_text("list_windows").text, "cannot list windows: no X server at :9");
}

TEST_F(WindowToolsTest, FocusById) {
  session.desktop.windows = {window(0, "Finder", "Desktop"), window(42, "Editor", "notes"),
                             window(4294967295u, "Clock", "Big")};
  expect_focused(R"({"id":42})", 1);
  expect_focused(R"({"id":42.9})", 1);
  expect_focused(R"({"id":" 42 "})", 1);
  expect_focused(R"({"id":"\u00a042\n"})", 1);
  expect_focused(R"({"id":5e12})", 2);
  expect_focused(R"({"id":"nan"})", 0);
  // The id decides even when the title names another window, or no window has the id.
  expect_focused(R"({"id":42,"title":"Finder"})", 1);
  expect_failure(R"({"id":99,"title":"Finder"})", "no window with id 99");
}

TEST_F(WindowToolsTest, NegativeIdLooksForWindowZero) {
  session.desktop.windows = {window(42, "Editor", "notes")};
  expect_failure(R"({"id":-3})", "no window with id 0");
}

TEST_F(WindowToolsTest, AnIdThatIsNotANumberCountsAsAbsent) {
  session.desktop.windows = {window(42, "Editor", "notes"), window(43, "Finder", "Desktop")};
  expect_focused(R"({"id":"forty-two","title":"finder"})", 1);
  expect_focused(R"({"id":true,"title":"finder"})", 1);
  expect_focused(R"({"id":null,"title":"finder"})", 1);
  expect_focused(R"({"id":[42],"title":"finder"})", 1);
}

TEST_F(WindowToolsTest, NeitherIdNorTitle) {
  session.desktop.windows = {window(42, "Editor", "notes")};
  for (const char* arguments : {R"({})", R"({"title":""})", R"({"title":" \u3000\t "})",
                                R"({"title":42})", R"({"id":"x","title":null})", R"([])"}) {
    expect_failure(arguments, "give `id` or `title`");
  }
}

TEST_F(WindowToolsTest, AnExactMatchLaterBeatsAnEarlierPartialOne) {
  session.desktop.windows = {window(1, "Editor", "Notes backup"), window(2, "Editor", "notes"),
                             window(3, "Viewer", "NOTES")};
  expect_focused(R"({"title":"NOTES"})", 1);
  expect_focused(R"({"title":"backup"})", 0);
}

// Each window is tried whole (title, then app) before the next one.
TEST_F(WindowToolsTest, WindowsAreTriedInListOrder) {
  session.desktop.windows = {window(1, "Terminal", "bash"), window(2, "Editor", "terminal"),
                             window(3, "Mail Client", "Inbox"), window(4, "Editor", "Mail drafts")};
  expect_focused(R"({"title":"terminal"})", 0);
  expect_focused(R"({"title":"mail"})", 2);
}

TEST_F(WindowToolsTest, AppNameInOtherCaseAndWithSpaces) {
  session.desktop.windows = {window(1, "Finder", "Desktop"), window(2, "Text Editor", "a.txt"),
                             window(3, "Text Editor", "b.txt")};
  expect_focused(R"({"title":"  tEXT eDITOR \t"})", 1);
  // Titles and app names are not trimmed: a padded name matches only as a substring.
  session.desktop.windows = {window(1, "Finder", " Report "), window(2, "Editor", "report")};
  expect_focused(R"({"title":"report"})", 1);
}

TEST_F(WindowToolsTest, NoMatchShowsTheTrimmedLowerCasedNeedle) {
  session.desktop.windows = {window(1, "Finder", "Desktop")};
  expect_failure(R"({"title":"  Mail App\n"})", "no window matching mail app");
}

// Lower case is the full Unicode mapping: context-dependent final sigma, and characters
// whose lower case is longer than they are.
TEST_F(WindowToolsTest, UnicodeLowerCase) {
  session.desktop.windows = {window(1, "Maps", "ΟΔΟΣ ΑΘΗΝΑΣ"), window(2, "Atlas", "İstanbul"),
                             window(3, "Atlas", "istanbul")};
  expect_focused(R"({"title":"οδος αθηνας"})", 0);
  expect_focused(R"({"title":"Οδος"})", 0);
  expect_failure(R"({"title":" ΝΕΟΣ "})", "no window matching νεος");
  // İ lower-cases to i followed by a combining dot above, so plain "istanbul" is the other one.
  expect_focused(R"({"title":"İSTANBUL"})", 1);
  expect_focused(R"({"title":"ISTANBUL"})", 2);
  expect_failure(R"({"title":"İzmir"})", "no window matching i\u0307zmir");
}

TEST_F(WindowToolsTest, ActivationFailureIsPassedOn) {
  session.desktop.windows = {window(42, "Editor", "notes")};
  session.desktop.bring_to_front_fails = true;
  const Session::Outcome outcome = focus(R"({"title":"editor"})");
  EXPECT_TRUE(outcome.is_error);
  EXPECT_EQ(outcome.text, "could not bring the app to the front");
  ASSERT_EQ(session.desktop.brought_to_front.size(), 1u);
  EXPECT_EQ(session.desktop.brought_to_front[0], session.desktop.windows[0]);
}

}  // namespace
}  // namespace zelvan::testing

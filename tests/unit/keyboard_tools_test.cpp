// The key and type tools through tools/call, with the events and pauses the fake recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/event_log.h"
#include "support/session.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Kind = testing::PostedEvent::Kind;

std::string combo_arguments(std::string_view combo) {
  return std::string(R"({"combo":")") + std::string(combo) + "\"}";
}

class KeyboardTools : public ::testing::Test {
 protected:
  testing::Session::Outcome key(std::string_view combo) {
    return s.call_tool_text("key", combo_arguments(combo));
  }
  std::vector<std::string> log() { return testing::describe(s.desktop.input.events); }
  void reset() {
    s.desktop.input.events.clear();
    s.clock.pauses.clear();
  }

  testing::Session s;
};

TEST_F(KeyboardTools, CombosBecomeEventSequences) {
  const struct {
    const char* combo;
    std::vector<std::string> events;
  } cases[] = {
      {"Ctrl+C", {"v Control", "v c", "^ c", "^ Control"}},
      {"ctrl + c", {"v Control", "v c", "^ c", "^ Control"}},
      {"control+c", {"v Control", "v c", "^ c", "^ Control"}},
      {"c+cmd", {"v Command", "v c", "^ c", "^ Command"}},
      {"a+b", {"v a", "^ a", "v b", "^ b"}},
      {"cmd++", {"v Command", "v +", "^ +", "^ Command"}},
      {"+", {"v +", "^ +"}},
      {"plus", {"v +", "^ +"}},
      {"minus", {"v -", "^ -"}},
      {"-", {"v -", "^ -"}},
      {"cmd-c", {"v Command", "v c", "^ c", "^ Command"}},
      {"cmd-shift-t", {"v Command", "v Shift", "v t", "^ t", "^ Shift", "^ Command"}},
      {"ctrl+ +a", {"v Control", "v a", "^ a", "^ Control"}},
      {"F5", {"v F5", "^ F5"}},
      {"f05", {"v F5", "^ F5"}},
      // The name "f+5" is F5, but in a combination the "+" separates f from 5.
      {"f+5", {"v f", "^ f", "v 5", "^ 5"}},
      {"enter", {"v Return", "^ Return"}},
      {"\u2318+shift+4", {"v Command", "v Shift", "v 4", "^ 4", "^ Shift", "^ Command"}},
      {"cmd+cmd+a", {"v Command", "v Command", "v a", "^ a", "^ Command", "^ Command"}},
      {"volumeup", {"media v VolumeUp", "media ^ VolumeUp"}},
      {"ctrl+shift+delete", {"v Control", "v Shift", "v ForwardDelete", "^ ForwardDelete", "^ Shift", "^ Control"}},
      {"cmd+backspace", {"v Command", "v Backspace", "^ Backspace", "^ Command"}},
  };
  for (const auto& c : cases) {
    reset();
    const auto outcome = key(c.combo);
    EXPECT_FALSE(outcome.is_error) << c.combo << ": " << outcome.text;
    EXPECT_EQ(outcome.text, std::string("pressed ") + c.combo);
    EXPECT_EQ(log(), c.events) << c.combo;
    EXPECT_TRUE(s.clock.pauses.empty()) << c.combo;
  }
  EXPECT_TRUE(s.state.input_controller->held_keys().empty());
  EXPECT_EQ(s.state.input_controller->modifier_flags(), 0u);
}

TEST_F(KeyboardTools, CharacterKeysUseTheLayoutAndTheHeldFlags) {
  s.desktop.input.layout[U'c'] = 8;
  ASSERT_FALSE(key("cmd+c").is_error);
  ASSERT_EQ(s.desktop.input.events.size(), 4u);
  EXPECT_EQ(s.desktop.input.events[1].key_code, 8);
  EXPECT_EQ(s.desktop.input.events[1].flags, 0x00100008u);
  EXPECT_EQ(s.desktop.input.events[3].flags, 0u);
}

TEST_F(KeyboardTools, ModifiersAloneAreHeldFor20Milliseconds) {
  const auto outcome = key("shift");
  EXPECT_EQ(outcome.text, "pressed shift");
  EXPECT_THAT(log(), ElementsAre("v Shift", "^ Shift"));
  EXPECT_THAT(s.clock.pauses, ElementsAre(20ms));
  ASSERT_EQ(s.desktop.input.events.size(), 2u);
  EXPECT_EQ(s.desktop.input.events[1].at - s.desktop.input.events[0].at, 20ms);
}

TEST_F(KeyboardTools, ReplyHoldsTheCombinationAsReceived) {
  const auto outcome = s.call_tool_text("key", R"({"combo":"  Ctrl + C\t"})");
  EXPECT_EQ(outcome.text, "pressed   Ctrl + C\t");
}

TEST_F(KeyboardTools, ComboArgumentAndItsAliases) {
  const struct {
    const char* arguments;
    const char* reply;
    bool is_error;
  } cases[] = {
      {R"({"key":"enter"})", "pressed enter", false},
      {R"({"keys":"tab"})", "pressed tab", false},
      {R"({"keys":"tab","key":"esc"})", "pressed esc", false},
      {R"({"combo":"a","key":"b","keys":"c"})", "pressed a", false},
      {R"({"combo":5,"key":"enter"})", "missing string argument `combo`", true},
      {R"({"key":null,"keys":"enter"})", "missing string argument `combo`", true},
      {R"({})", "missing string argument `combo`", true},
      {R"(["enter"])", "missing string argument `combo`", true},
  };
  for (const auto& c : cases) {
    const auto outcome = s.call_tool_text("key", c.arguments);
    EXPECT_EQ(outcome.text, c.reply) << c.arguments;
    EXPECT_EQ(outcome.is_error, c.is_error) << c.arguments;
  }
}

TEST_F(KeyboardTools, ParseErrorsPostNothing) {
  const struct {
    const char* combo;
    const char* error;
  } cases[] = {
      {"", "empty key combo"},
      {"   ", "empty key combo"},
      {"a-b", "unknown key: a-b"},
      {"f21", "unknown key: f21"},
      {"ctrl+ banana +c", "unknown key: banana"},
  };
  for (const auto& c : cases) {
    const auto outcome = key(c.combo);
    EXPECT_TRUE(outcome.is_error) << c.combo;
    EXPECT_EQ(outcome.text, c.error) << c.combo;
  }
  EXPECT_TRUE(s.desktop.input.events.empty());
  EXPECT_FALSE(s.state.input_controller);
}

TEST_F(KeyboardTools, PermanentDeleteShortcutsAreRefused) {
  for (const char* combo : {"shift+delete", "shift+del", "cmd+shift+delete", "cmd+alt+backspace",
                            "cmd+opt+delete", "Shift-Delete"}) {
    const auto outcome = key(combo);
    EXPECT_TRUE(outcome.is_error) << combo;
    EXPECT_EQ(outcome.text, std::string("'") + combo +
                                "' is a permanent-delete shortcut. 삭제는 자동으로 하지 않습니다 — "
                                "사용자에게 직접 하도록 안내하세요.");
  }
  EXPECT_TRUE(s.desktop.input.events.empty());
}

TEST_F(KeyboardTools, KeysAMacDoesNotHave) {
  s.desktop.accessibility = false;
  auto outcome = key("printscreen");
  EXPECT_TRUE(outcome.is_error);
  EXPECT_EQ(outcome.text, "PrintScreen does not exist on macOS; use cmd+shift+3 / cmd+shift+4");
  EXPECT_EQ(key("Insert").text, "Insert key does not exist on macOS");
  // With a modifier in front the permission is needed first.
  EXPECT_EQ(key("cmd+insert").text, testing::kInputPermissionText);
  EXPECT_FALSE(s.state.input_controller);

  s.desktop.accessibility = true;
  EXPECT_EQ(key("cmd+ins").text, "Insert key does not exist on macOS");
  EXPECT_THAT(log(), ElementsAre("v Command", "^ Command"));
  reset();
  // The refusal stops the keys after it, yet the ones before it were clicked.
  EXPECT_EQ(key("shift+a+prtsc+b").text,
            "PrintScreen does not exist on macOS; use cmd+shift+3 / cmd+shift+4");
  EXPECT_THAT(log(), ElementsAre("v Shift", "v a", "^ a", "^ Shift"));
  EXPECT_TRUE(s.clock.pauses.empty());
}

TEST_F(KeyboardTools, AFailedKeyStillReleasesEveryModifier) {
  s.desktop.input.fail_kind = Kind::key;
  s.desktop.input.fail_after = 2;  // the down event of "a"
  s.desktop.input.fail_count = 1;
  const auto outcome = key("cmd+shift+a+b");
  EXPECT_TRUE(outcome.is_error);
  EXPECT_EQ(outcome.text, "simulating input failed: (failed creating event to press the key)");
  EXPECT_THAT(log(), ElementsAre("v Command", "v Shift", "^ Shift", "^ Command"));
  EXPECT_TRUE(s.state.input_controller->held_keys().empty());
  EXPECT_EQ(s.state.input_controller->modifier_flags(), 0u);
}

TEST_F(KeyboardTools, AFailedModifierReleasesTheOnesAlreadyDown) {
  s.desktop.input.fail_kind = Kind::key;
  s.desktop.input.fail_after = 2;  // the down event of Option
  s.desktop.input.fail_count = 1;
  const auto outcome = key("ctrl+shift+alt+x");
  EXPECT_EQ(outcome.text, "simulating input failed: (failed creating event to press the key)");
  EXPECT_THAT(log(), ElementsAre("v Control", "v Shift", "^ Shift", "^ Control"));
  EXPECT_TRUE(s.state.input_controller->held_keys().empty());
}

TEST_F(KeyboardTools, AFailedReleaseIsNotReported) {
  s.desktop.input.fail_kind = Kind::key;
  s.desktop.input.fail_after = 4;  // the up event of Command
  s.desktop.input.fail_count = 1;
  EXPECT_EQ(key("cmd+a").text, "pressed cmd+a");
}

TEST_F(KeyboardTools, TypeCountsScalars) {
  const struct {
    const char* text;
    const char* reply;
  } cases[] = {
      {"안녕하세요", "typed 5 characters"},
      {"h\u00e9llo", "typed 5 characters"},
      {"\U0001F600!", "typed 2 characters"},
      {" \\n ", "typed 3 characters"},
  };
  for (const auto& c : cases) {
    const auto outcome = s.call_tool_text("type", std::string(R"({"text":")") + c.text + "\"}");
    EXPECT_FALSE(outcome.is_error) << c.text;
    EXPECT_EQ(outcome.text, c.reply) << c.text;
  }
  EXPECT_EQ(testing::describe(s.desktop.input.events.front()), "text 안녕하세요");
}

TEST_F(KeyboardTools, TypeEdgeCases) {
  auto outcome = s.call_tool_text("type", R"({"text":""})");
  EXPECT_FALSE(outcome.is_error);
  EXPECT_EQ(outcome.text, "nothing to type");
  for (const char* arguments : {R"({})", R"({"text":5})", R"({"text":null})"}) {
    outcome = s.call_tool_text("type", arguments);
    EXPECT_TRUE(outcome.is_error) << arguments;
    EXPECT_EQ(outcome.text, "missing string argument `text`") << arguments;
  }
  EXPECT_TRUE(s.desktop.input.events.empty());
  EXPECT_FALSE(s.state.input_controller);

  // Typed as received, leading white space included.
  outcome = s.call_tool_text("type", R"({"text":"\tab"})");
  EXPECT_EQ(outcome.text, "typed 3 characters");
  EXPECT_THAT(log(), ElementsAre("v Tab", "^ Tab", "text ab"));
}

TEST_F(KeyboardTools, TypeFailures) {
  s.desktop.accessibility = false;
  EXPECT_EQ(s.call_tool_text("type", R"({"text":"x"})").text, testing::kInputPermissionText);
  s.desktop.accessibility = true;
  s.desktop.input.fail_kind = Kind::unicode_string;
  EXPECT_EQ(s.call_tool_text("type", R"({"text":"x"})").text,
            "simulating input failed: (failed creating event to enter the text)");
}

}  // namespace
}  // namespace zelvan

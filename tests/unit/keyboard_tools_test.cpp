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
  EXPECT_FALSE(s.state.input_controller->caps_lock());
}

TEST_F(KeyboardTools, CharacterKeysCarryTheHeldModifiers) {
  ASSERT_FALSE(key("cmd+c").is_error);
  std::vector<std::string> keyboards;
  for (const auto& e : s.desktop.input.events) keyboards.push_back(testing::keyboard_text(e));
  EXPECT_THAT(keyboards, ElementsAre("Command", "Command+c", "Command", ""));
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

// The control characters the delete keys type are those keys, so their spelling hides nothing.
TEST_F(KeyboardTools, ControlCharactersOfTheDeleteKeysAreThoseKeys) {
  for (const char* combo : {R"(cmd+alt+\b)", R"(shift+\u007f)", R"(alt-cmd-\u0008)"}) {
    const auto outcome = key(combo);
    EXPECT_TRUE(outcome.is_error) << combo;
    EXPECT_THAT(outcome.text, ::testing::HasSubstr("' is a permanent-delete shortcut.")) << combo;
  }
  EXPECT_TRUE(s.desktop.input.events.empty());
  EXPECT_TRUE(s.desktop.input.named_key_questions.empty());
  EXPECT_EQ(key(R"(\b)").text, "pressed \b");
  EXPECT_THAT(log(), ElementsAre("v Backspace", "^ Backspace"));
}

// A character whose key on this system is a delete key counts as that key. The system is
// asked only when the modifiers can make a permanent delete.
TEST_F(KeyboardTools, PermanentDeleteIsDecidedOnTheKeyPressed) {
  s.desktop.input.named_keys = {{U'x', NamedKey::ForwardDelete}, {U'y', NamedKey::Backspace},
                                {U'z', NamedKey::Space}};
  const struct {
    const char* combo;
    bool refused;
    std::u32string asked;
  } cases[] = {
      {"shift+x", true, U"x"},
      {"cmd+alt+y", true, U"y"},
      {"cmd+alt+x", true, U"x"},
      {"shift+a+x", true, U"ax"},
      {"cmd+shift+z+x", true, U"zx"},
      {"shift+y", false, U"y"},
      {"shift+z", false, U"z"},
      {"cmd+y", false, U""},
      {"ctrl+shift+x", false, U""},
      {"x", false, U""},
      {"shift+f5+x", true, U"x"},
  };
  for (const auto& c : cases) {
    reset();
    s.desktop.input.named_key_questions.clear();
    const auto outcome = key(c.combo);
    EXPECT_EQ(outcome.is_error, c.refused) << c.combo << ": " << outcome.text;
    if (c.refused) {
      EXPECT_EQ(outcome.text, std::string("'") + c.combo +
                                  "' is a permanent-delete shortcut. 삭제는 자동으로 하지 않습니다 — "
                                  "사용자에게 직접 하도록 안내하세요.");
      EXPECT_TRUE(s.desktop.input.events.empty()) << c.combo;
    } else {
      EXPECT_EQ(outcome.text, std::string("pressed ") + c.combo);
    }
    EXPECT_EQ(std::u32string(s.desktop.input.named_key_questions.begin(), s.desktop.input.named_key_questions.end()),
              c.asked)
        << c.combo;
  }
  // What is pressed is the character, as before; the answer only decides the refusal.
  reset();
  ASSERT_FALSE(key("shift+y").is_error);
  EXPECT_THAT(log(), ElementsAre("v Shift", "v y", "^ y", "^ Shift"));
}

// Without an input to ask, the combination fails with the text pressing it fails with; a
// refusal that needs no answer comes first, as do keys a Mac does not have when the
// modifiers cannot make a permanent delete.
TEST_F(KeyboardTools, AnUndecidableRefusalFailsAsPressingWould) {
  s.desktop.input.named_keys = {{U'x', NamedKey::ForwardDelete}};
  s.desktop.accessibility = false;
  const struct {
    const char* combo;
    std::string text;
  } cases[] = {
      {"shift+x", testing::kInputPermissionText},
      {"cmd+alt+a", testing::kInputPermissionText},
      {"shift+delete+x", "'shift+delete+x' is a permanent-delete shortcut. 삭제는 자동으로 하지 않습니다 — "
                         "사용자에게 직접 하도록 안내하세요."},
      {"insert+x", "Insert key does not exist on macOS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key(c.combo).text, c.text) << c.combo;
    EXPECT_FALSE(s.state.input_controller) << c.combo;
  }
  s.desktop.accessibility = true;
  s.desktop.open_input_error = "simulating input failed: (no connection could be established: gone)";
  EXPECT_EQ(key("shift+x").text, *s.desktop.open_input_error);
  EXPECT_TRUE(s.desktop.input.named_key_questions.empty());
}

TEST_F(KeyboardTools, ACombinationHasAtMostEightKeys) {
  const std::string refusal = "key combo has more than 8 keys (at most 8 per call; press the others in another call)";
  std::string huge;
  for (int i = 0; i < 200'000; ++i) huge += "shift+";
  const struct {
    std::string combo;
    std::string reply;
  } cases[] = {
      {"ctrl+alt+shift+cmd+a+b+c+d", "pressed ctrl+alt+shift+cmd+a+b+c+d"},
      {"ctrl+alt+shift+cmd+a+b+c+d+e", refusal},
      {"a+b+c+d+e+f+g+h+i+j+k", refusal},
      {huge + "a", refusal},
  };
  s.desktop.accessibility = false;  // refused before the permission is looked at
  EXPECT_EQ(key(cases[1].combo).text, refusal);
  s.desktop.accessibility = true;
  for (const auto& c : cases) {
    reset();
    const auto outcome = key(c.combo);
    EXPECT_EQ(outcome.text, c.reply) << c.combo.substr(0, 40);
    EXPECT_EQ(outcome.is_error, c.reply == refusal) << c.combo.substr(0, 40);
    if (outcome.is_error) {
      EXPECT_TRUE(s.desktop.input.events.empty()) << c.combo.substr(0, 40);
    }
  }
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

// A Linux keyboard has the two keys a Mac lacks: they are pressed like any other key.
TEST_F(KeyboardTools, KeysALinuxKeyboardHasAndAMacDoesNot) {
  s.desktop.system = testing::FakeDesktop::System::linux_desktop;
  const struct {
    const char* combo;
    std::vector<std::string> events;
  } cases[] = {
      {"insert", {"v Insert", "^ Insert"}},
      {"PrintScreen", {"v PrintScreen", "^ PrintScreen"}},
      {"shift+ins", {"v Shift", "v Insert", "^ Insert", "^ Shift"}},
      {"shift+a+prtsc+b", {"v Shift", "v a", "^ a", "v PrintScreen", "^ PrintScreen", "v b", "^ b", "^ Shift"}},
  };
  for (const auto& c : cases) {
    reset();
    const auto outcome = key(c.combo);
    EXPECT_FALSE(outcome.is_error) << c.combo;
    EXPECT_EQ(outcome.text, std::string("pressed ") + c.combo);
    EXPECT_EQ(log(), c.events) << c.combo;
  }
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

TEST_F(KeyboardTools, TypeCountsScalarsAndSaysWhetherAWindowHadTheFocus) {
  const struct {
    const char* text;
    const char* posted;
    const char* with_focus;
    const char* without_focus;
  } cases[] = {
      {"안녕하세요", "text 안녕하세요", "typed 5 characters",
       "sent 5 characters, but no window is known to have keyboard focus to receive them"},
      {"h\u00e9llo", "text héllo", "typed 5 characters",
       "sent 5 characters, but no window is known to have keyboard focus to receive them"},
      {"\U0001F600!", "text \U0001F600!", "typed 2 characters",
       "sent 2 characters, but no window is known to have keyboard focus to receive them"},
      {" \\n ", "text  \n ", "typed 3 characters",
       "sent 3 characters, but no window is known to have keyboard focus to receive them"},
  };
  for (const KeyboardFocus focus : {KeyboardFocus::window, KeyboardFocus::none_known}) {
    s.desktop.input.focus = focus;
    for (const auto& c : cases) {
      reset();
      const auto outcome = s.call_tool_text("type", std::string(R"({"text":")") + c.text + "\"}");
      EXPECT_FALSE(outcome.is_error) << c.text;
      EXPECT_EQ(outcome.text, focus == KeyboardFocus::window ? c.with_focus : c.without_focus) << c.text;
      // Sent either way: the focus changes only what the reply claims.
      EXPECT_THAT(log(), ElementsAre(c.posted)) << c.text;
    }
  }
}

TEST_F(KeyboardTools, TheFocusIsAskedOnceTheTextIsOut) {
  s.desktop.input.focus = KeyboardFocus::none_known;
  // After the last event, since the reply describes where the keys went.
  EXPECT_EQ(s.call_tool_text("type", R"({"text":"\tab"})").text,
            "sent 3 characters, but no window is known to have keyboard focus to receive them");
  EXPECT_THAT(log(), ElementsAre("v Tab", "^ Tab", "text ab"));
  EXPECT_THAT(s.desktop.input.focus_questions, ElementsAre(3u));
  // Nothing typed, or typing that failed, needs no answer; a combination is pressed, and its
  // reply claims no more, whoever has the focus.
  s.desktop.input.focus_questions.clear();
  EXPECT_EQ(s.call_tool_text("type", R"({"text":""})").text, "nothing to type");
  EXPECT_EQ(key("ctrl+c").text, "pressed ctrl+c");
  s.desktop.input.fail_kind = Kind::text;
  EXPECT_TRUE(s.call_tool_text("type", R"({"text":"x"})").is_error);
  EXPECT_TRUE(s.desktop.input.focus_questions.empty());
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

TEST_F(KeyboardTools, TypeTakesAtMost2000CharactersPerCall) {
  const auto repeated = [](std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  const struct {
    std::string text;
    std::string reply;
    bool is_error;
  } cases[] = {
      {repeated("a", 2000), "typed 2000 characters", false},
      {repeated("가", 2000), "typed 2000 characters", false},  // 6000 bytes
      {repeated("a", 1998) + "😀😀", "typed 2000 characters", false},
      {repeated("a", 2001), "text is too long: 2001 characters (at most 2000 per call; split it into several calls)", true},
      {repeated("가", 2001), "text is too long: 2001 characters (at most 2000 per call; split it into several calls)", true},
      {repeated("a", 1 << 20), "text is too long: 1048576 characters (at most 2000 per call; split it into several calls)", true},
  };
  for (const auto& c : cases) {
    reset();
    const auto outcome = s.call_tool_text("type", R"({"text":")" + c.text + "\"}");
    EXPECT_EQ(outcome.text, c.reply) << c.text.size() << " bytes";
    EXPECT_EQ(outcome.is_error, c.is_error) << c.text.size() << " bytes";
    EXPECT_EQ(s.desktop.input.events.empty(), c.is_error) << c.text.size() << " bytes";
  }
  // The length is refused before the permission is looked at, and nothing is opened.
  s.state.input_controller.reset();
  s.desktop.accessibility = false;
  EXPECT_EQ(s.call_tool_text("type", R"({"text":")" + repeated("b", 2001) + "\"}").text,
            "text is too long: 2001 characters (at most 2000 per call; split it into several calls)");
  EXPECT_FALSE(s.state.input_controller);
}

TEST_F(KeyboardTools, TypeFailures) {
  s.desktop.accessibility = false;
  EXPECT_EQ(s.call_tool_text("type", R"({"text":"x"})").text, testing::kInputPermissionText);
  s.desktop.accessibility = true;
  s.desktop.input.fail_kind = Kind::text;
  EXPECT_EQ(s.call_tool_text("type", R"({"text":"x"})").text,
            "simulating input failed: (failed creating event to enter the text)");
  // A text cut short in its second chunk: the reply says how far it got.
  s.desktop.input.fail_after = 1;
  s.desktop.input.text_sent_on_failure = 2;
  const auto outcome = s.call_tool_text("type", R"({"text":"안녕하세요 안녕하세요 안녕하세요 안녕하세요 안녕하세요"})");
  EXPECT_TRUE(outcome.is_error);
  EXPECT_EQ(outcome.text, "simulating input failed: (failed creating event to enter the text) after 22 of 29 characters");
}

}  // namespace
}  // namespace zelvan

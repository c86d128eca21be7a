#include "native/macos/key_code_search.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>
#include <utility>

namespace zelvan::macos {
namespace {

// A tiny layout: only the listed (code, shift) pairs type anything.
KeyTranslator layout(std::map<std::pair<std::uint16_t, bool>, std::u16string> keys) {
  return [keys = std::move(keys)](std::uint16_t code, bool shift) {
    const auto found = keys.find({code, shift});
    return found == keys.end() ? std::u16string() : found->second;
  };
}

TEST(KeyCodeSearch, FindsPlainAndShiftedCharacters) {
  const KeyTranslator us = layout({{{0, false}, u"a"}, {{0, true}, u"A"}, {{18, true}, u"!"}});
  EXPECT_EQ(find_key(U'a', us), (KeyMatch{0, false}));
  EXPECT_EQ(find_key(U'A', us), (KeyMatch{0, true}));
  EXPECT_EQ(find_key(U'!', us), (KeyMatch{18, true}));
}

// The key a person would press: the main row before the keypad, which has digits and
// operators of its own (83 types "1" at both levels); without Shift before with it; the
// higher code only where nothing else decides.
TEST(KeyCodeSearch, TheKeyAPersonWouldPress) {
  const KeyTranslator us = layout({
      {{18, false}, u"1"},    {{18, true}, u"!"},  {{83, false}, u"1"},    {{83, true}, u"1"},
      {{44, false}, u"/"},    {{44, true}, u"?"},  {{75, false}, u"/"},    {{75, true}, u"/"},
      {{24, false}, u"="},    {{24, true}, u"+"},  {{69, false}, u"+"},    {{81, false}, u"="},
      {{28, true}, u"*"},     {{67, false}, u"*"}, {{47, false}, u"."},    {{65, false}, u"."},
      {{27, false}, u"-"},    {{78, false}, u"-"}, {{76, false}, u"\x03"}, {{53, false}, u"\x1b"},
      {{71, false}, u"\x1b"}, {{49, false}, u" "}, {{49, true}, u" "},
  });
  const struct {
    char32_t c;
    std::optional<KeyMatch> key;
  } cases[] = {
      {U'1', KeyMatch{18, false}},  // not keypad 1 (83)
      {U'/', KeyMatch{44, false}},  // not keypad / (75), which cmd+/ in an editor would miss
      {U'?', KeyMatch{44, true}},   // the slash key with Shift
      {U'=', KeyMatch{24, false}},  // not keypad = (81)
      {U'+', KeyMatch{24, true}},   // Shift on the main row beats the keypad's plain + (69)
      {U'*', KeyMatch{28, true}},   // likewise Shift+8 over keypad * (67)
      {U'.', KeyMatch{47, false}},    {U'-', KeyMatch{27, false}},
      {U'\x1b', KeyMatch{53, false}},  // Escape, not the keypad's Clear (71)
      {U'\x03', KeyMatch{76, false}},  // only the keypad's Enter has it
      {U' ', KeyMatch{49, false}},     // a key typing it at both levels needs no Shift
  };
  for (const auto& c : cases)
    EXPECT_EQ(find_key(c.c, us), c.key) << static_cast<std::uint32_t>(c.c);

  // Keypad digits where the main row has them only with Shift (French AZERTY: & é " ' …):
  // the main row with Shift still wins, and the keypad serves what the main row lacks.
  const KeyTranslator azerty = layout({{{18, false}, u"&"},
                                       {{18, true}, u"1"},
                                       {{83, false}, u"1"},
                                       {{91, false}, u"8"},
                                       {{67, false}, u"*"}});
  EXPECT_EQ(find_key(U'1', azerty), (KeyMatch{18, true}));
  EXPECT_EQ(find_key(U'8', azerty), (KeyMatch{91, false}));
  EXPECT_EQ(find_key(U'*', azerty), (KeyMatch{67, false}));

  // Two keys of the same kind: the higher code, as before.
  const KeyTranslator doubled =
      layout({{{10, false}, u"§"}, {{50, false}, u"§"}, {{10, true}, u"x"}, {{50, true}, u"x"}});
  EXPECT_EQ(find_key(U'§', doubled), (KeyMatch{50, false}));
  EXPECT_EQ(find_key(U'x', doubled), (KeyMatch{50, true}));
}

TEST(KeyCodeSearch, TheKeypadKeys) {
  std::vector<std::uint16_t> keypad;
  for (std::uint16_t code = 0; code < 128; ++code) {
    if (is_keypad_key(code)) keypad.push_back(code);
  }
  EXPECT_EQ(keypad, (std::vector<std::uint16_t>{65, 67, 69, 71, 75, 76, 78, 81, 82, 83, 84, 85, 86,
                                                87, 88, 89, 91, 92, 95}));
}

// No match is told apart from key code 0, which is the A key.
TEST(KeyCodeSearch, NoMatchGivesNothing) {
  const KeyTranslator keys = layout({{{5, false}, u"g"}, {{6, false}, u"ab"}, {{127, false}, u"z"}});
  EXPECT_EQ(find_key(U'q', keys), std::nullopt);
  EXPECT_EQ(find_key(U'a', keys), std::nullopt);  // a key typing two units is not a match
  EXPECT_EQ(find_key(U'z', keys), (KeyMatch{127, false}));
}

TEST(KeyCodeSearch, CharactersBeyondTheBasicPlaneNeverMatch) {
  int calls = 0;
  const KeyTranslator counting = [&calls](std::uint16_t, bool) {
    ++calls;
    return std::u16string(u"\U0001F600");
  };
  EXPECT_EQ(find_key(U'\U0001F600', counting), std::nullopt);
  EXPECT_EQ(calls, 0);
}

// The key a character is on decides: a layout with U+0008 on Delete (51) and U+007F on
// Forward Delete (117), as the Mac layouts have, and a character of its own on each.
TEST(NamedKeyForCharacter, TheNamedKeyWhoseCodeTypesTheCharacter) {
  const KeyTranslator mac = layout({{{0, false}, u"a"},     {{0, true}, u"A"},
                                    {{49, false}, u" "},    {{36, false}, u"\r"},
                                    {{51, false}, u"\b"},   {{51, true}, u"\u00a7"},
                                    {{117, false}, u"\x7f"}, {{117, true}, u"\u00b0"},
                                    {{122, false}, u"\x10"}, {{120, false}, u"\x10"}});
  const struct {
    char32_t c;
    std::optional<NamedKey> key;
  } cases[] = {
      {U'\b', NamedKey::Backspace},      {U'\u00a7', NamedKey::Backspace},
      {U'\x7f', NamedKey::ForwardDelete}, {U'\u00b0', NamedKey::ForwardDelete},
      {U' ', NamedKey::Space},           {U'\r', NamedKey::Return},
      {U'\x10', NamedKey::F1},           // 122 (F1) is the higher of the two codes
      {U'a', std::nullopt},              {U'A', std::nullopt},
      {U'q', std::nullopt},              // on no key
      {U'\U0001F600', std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(named_key_for_character(c.c, std::span(&mac, 1)), c.key) << static_cast<std::uint32_t>(c.c);
  }
}

// Parts of two real layouts: U.S. and the Korean 2-Set input method's, whose letter keys type
// jamo (A: ㅁ, C: ㅊ, Q: ㅂ and with Shift ㅃ) and whose number row types what U.S. does.
const KeyTranslator& us_layout() {
  static const KeyTranslator us = layout({{{0, false}, u"a"}, {{0, true}, u"A"}, {{8, false}, u"c"},
                                          {{8, true}, u"C"}, {{12, false}, u"q"}, {{12, true}, u"Q"},
                                          {{18, false}, u"1"}, {{18, true}, u"!"}});
  return us;
}
const KeyTranslator& korean_2set_layout() {
  static const KeyTranslator korean = layout({{{0, false}, u"ㅁ"}, {{0, true}, u"ㅁ"}, {{8, false}, u"ㅊ"},
                                              {{8, true}, u"ㅊ"}, {{12, false}, u"ㅂ"}, {{12, true}, u"ㅃ"},
                                              {{18, false}, u"1"}, {{18, true}, u"!"}});
  return korean;
}

TEST(KeyCodeSearch, TheAsciiCapableLayoutAnswersWhatTheCurrentOneCannot) {
  const std::vector<KeyTranslator> korean_then_us{korean_2set_layout(), us_layout()};
  const std::vector<KeyTranslator> us_then_us{us_layout(), us_layout()};
  const std::vector<KeyTranslator> korean_only{korean_2set_layout()};
  const std::vector<KeyTranslator> us_only{us_layout()};
  const std::vector<KeyTranslator> none;
  const struct {
    const char* what;
    const std::vector<KeyTranslator>& layouts;
    char32_t c;
    std::optional<KeyMatch> expected;
  } cases[] = {
      {"cmd+c under 2-Set: the C key, not the A key", korean_then_us, U'c', KeyMatch{8, false}},
      {"shifted Latin under 2-Set", korean_then_us, U'C', KeyMatch{8, true}},
      {"a under 2-Set", korean_then_us, U'a', KeyMatch{0, false}},
      {"a jamo from the current layout", korean_then_us, U'ㅊ', KeyMatch{8, false}},
      {"a shifted jamo", korean_then_us, U'ㅃ', KeyMatch{12, true}},
      {"the shared number row", korean_then_us, U'1', KeyMatch{18, false}},
      {"! under 2-Set: Shift and 1", korean_then_us, U'!', KeyMatch{18, true}},
      {"in neither layout", korean_then_us, U'€', std::nullopt},
      {"U.S. current and ASCII-capable", us_then_us, U'q', KeyMatch{12, false}},
      {"a jamo under U.S.", us_then_us, U'ㅊ', std::nullopt},
      {"no ASCII-capable layout to ask", korean_only, U'c', std::nullopt},
      {"no current layout data, only the ASCII-capable one", us_only, U'c', KeyMatch{8, false}},
      {"no layout at all", none, U'c', std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_key_in_layouts(c.c, c.layouts), c.expected) << c.what;
}

}  // namespace
}  // namespace zelvan::macos

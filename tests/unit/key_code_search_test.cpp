#include "native/key_code_search.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace zelvan {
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
  EXPECT_EQ(find_key_code(U'a', us), 0);
  EXPECT_EQ(find_key_code(U'A', us), 0);
  EXPECT_EQ(find_key_code(U'!', us), 18);
}

TEST(KeyCodeSearch, LastMatchWins) {
  // "1" on the main row (18) and on the keypad (83).
  const KeyTranslator keys = layout({{{18, false}, u"1"}, {{83, false}, u"1"}, {{83, true}, u"1"}});
  EXPECT_EQ(find_key_code(U'1', keys), 83);
}

TEST(KeyCodeSearch, NoMatchGivesZero) {
  const KeyTranslator keys = layout({{{5, false}, u"g"}, {{6, false}, u"ab"}, {{127, false}, u"z"}});
  EXPECT_EQ(find_key_code(U'q', keys), 0);
  EXPECT_EQ(find_key_code(U'a', keys), 0);  // a key typing two units is not a match
  EXPECT_EQ(find_key_code(U'z', keys), 127);
}

TEST(KeyCodeSearch, CharactersBeyondTheBasicPlaneNeverMatch) {
  int calls = 0;
  const KeyTranslator counting = [&calls](std::uint16_t, bool) {
    ++calls;
    return std::u16string(u"\U0001F600");
  };
  EXPECT_EQ(find_key_code(U'\U0001F600', counting), 0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zelvan

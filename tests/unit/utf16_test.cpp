#include "common/utf16.h"

#include <gtest/gtest.h>

namespace zelvan {
namespace {

TEST(Utf16, ConvertsPairsAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"", ""},
      {u"Safari", "Safari"},
      {u"메모 – Notes", "메모 – Notes"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, u'\xD83D') + u"x", "\xEF\xBF\xBDx"},   // high surrogate, no low
      {u"x" + std::u16string(1, u'\xDE00'), "x\xEF\xBF\xBD"},   // low surrogate alone
      {std::u16string{u'\xDE00', u'\xD83D'}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // pair in wrong order
      {std::u16string(1, u'\xD83D'), "\xEF\xBF\xBD"},           // high surrogate at the end
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_from_utf16(c.in), c.out);
}

TEST(Utf16, SplitsWithoutBreakingPairs) {
  const std::u16string smiley = u"\U0001F600";
  EXPECT_EQ(split_utf16(u"", 20), std::vector<std::u16string_view>{u""});
  EXPECT_EQ(split_utf16(u"abcde", 2), (std::vector<std::u16string_view>{u"ab", u"cd", u"e"}));
  EXPECT_EQ(split_utf16(u"abcd", 2), (std::vector<std::u16string_view>{u"ab", u"cd"}));

  // 19 units then a pair: the pair goes whole into the next piece.
  const std::u16string text = std::u16string(19, u'a') + smiley + u"b";
  const auto pieces = split_utf16(text, 20);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0], std::u16string(19, u'a'));
  EXPECT_EQ(pieces[1], smiley + u"b");

  // Twenty emoji are forty units: two pieces of ten pairs each.
  std::u16string emoji;
  for (int i = 0; i < 20; ++i) emoji += smiley;
  const auto halves = split_utf16(emoji, 20);
  ASSERT_EQ(halves.size(), 2u);
  EXPECT_EQ(halves[0].size(), 20u);
  EXPECT_EQ(halves[1].size(), 20u);
}

}  // namespace
}  // namespace zelvan

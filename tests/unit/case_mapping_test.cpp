#include "common/case_mapping.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace zelvan {
namespace {

struct Case {
  std::string text, lower;
};

void expect_lower_cases(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(to_lower_case(c.text), c.lower) << c.text;
}

TEST(CaseMapping, FullDefaultLowerCase) {
  const Case cases[] = {
      {"", ""},
      {"Text Editor 2", "text editor 2"},
      {"ISTANBUL", "istanbul"},                   // no Turkish dotless ı in the root locale
      {"\u0130stanbul", "i\u0307stanbul"},        // İ becomes two characters
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},  // ΟΔΟΣ: final sigma
      {"\u03A3\u0391", "\u03C3\u03B1"},           // ΣΑ: sigma starting a word
      {"\u03A3", "\u03C3"},                       // a lone Σ is no word end
      {"\u023A", "\u2C65"},                       // Ⱥ: two UTF-8 bytes become three
      {"\U00010400", "\U00010428"},               // Deseret, beyond the BMP
      {"A\xFF" "B", "a\uFFFD" "b"},               // an ill-formed byte becomes U+FFFD
  };
  expect_lower_cases(cases);
}

// A capital sigma ends a word when a cased letter precedes it and none follows, each looked for
// past the case-ignorable characters between.
TEST(CaseMapping, WordFinalSigmaLooksPastCaseIgnorables) {
  const Case cases[] = {
      {"\u0391'\u03A3", "\u03B1'\u03C2"},              // Α'Σ: an apostrophe is case-ignorable
      {"\u0391\u03A3'\u0391", "\u03B1\u03C3'\u03B1"},  // Α before, past the apostrophe
      {"\u0391\u03A3\u0301", "\u03B1\u03C2\u0301"},    // a combining accent after it
      {"\u0391\u03A3.", "\u03B1\u03C2."},              // a full stop is case-ignorable too
      {"\u0391\u03A3\u03A3", "\u03B1\u03C3\u03C2"},    // only the second ends the word
      {"\u0391\u03A3 \u03A3", "\u03B1\u03C2 \u03C3"},  // a space is neither: a new word
      {"'\u03A3", "'\u03C3"},                           // nothing cased before the apostrophe
      {"\U00010400\u03A3", "\U00010428\u03C2"},         // a cased letter beyond the BMP
      // ʰ is cased and case-ignorable: passed over, so that nothing cased follows.
      {"\u0391\u03A3\u02B0", "\u03B1\u03C2\u02B0"},
      {"\u0391\xFF\u03A3", "\u03B1\uFFFD\u03C3"},      // U+FFFD is neither
  };
  expect_lower_cases(cases);
}

// Each maximal subpart of an ill-formed sequence, the longest start of a well-formed one,
// becomes one U+FFFD; a byte that starts none becomes one on its own.
TEST(CaseMapping, IllFormedBytesBecomeOneReplacementPerMaximalSubpart) {
  const Case cases[] = {
      {"\xE2\x82" "A", "\uFFFD" "a"},               // € cut after two bytes
      {"\xF0\x9F\x98", "\uFFFD"},                   // an emoji cut after three
      {"\xE2\x82\xE2\x82\xAC", "\uFFFD\u20AC"},     // cut, then whole
      {"\xC0\xAF", "\uFFFD\uFFFD"},                 // an overlong: C0 starts nothing
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},       // a surrogate: ED A0 starts nothing
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80\xBF", "\uFFFD\uFFFD"},                 // stray continuation bytes
  };
  expect_lower_cases(cases);
}

}  // namespace
}  // namespace zelvan

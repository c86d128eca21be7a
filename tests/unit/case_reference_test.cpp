// Lower-casing against ICU's u_strToLower in the root locale: every code point, alone and in the
// contexts of the word-final sigma, and random strings of the characters the context rules
// look at and of ill-formed bytes.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "common/case_mapping.h"
#include "common/case_table.h"
#include "common/unicode.h"

namespace zelvan {
namespace {

// ICU's lower case of the same bytes, ill-formed ones becoming U+FFFD as the server does.
std::string icu_lower_case(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string source(utf8.size(), u'\0');
  std::int32_t length = 0;
  u_strFromUTF8WithSub(source.data(), static_cast<std::int32_t>(source.size()), &length,
                       utf8.data(), static_cast<std::int32_t>(utf8.size()), 0xFFFD, nullptr,
                       &status);
  source.resize(static_cast<std::size_t>(length));
  // Lower-casing at most triples the UTF-16 length.
  std::u16string lower(3 * source.size() + 1, u'\0');
  length = u_strToLower(lower.data(), static_cast<std::int32_t>(lower.size()), source.data(),
                        static_cast<std::int32_t>(source.size()), "", &status);
  lower.resize(static_cast<std::size_t>(length));
  std::string out(3 * lower.size() + 1, '\0');
  u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &length, lower.data(),
              static_cast<std::int32_t>(lower.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string utf8_of(char32_t c) {
  std::string out;
  append_utf8(c, out);
  return out;
}

std::string hex_of(std::string_view bytes) {
  std::string out;
  for (unsigned char byte : bytes) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X ", byte);
    out += text;
  }
  return out;
}

// Collects the texts whose lower case differs from ICU's and reports the first few, so that a
// table fault shows as a short list rather than a million failures.
class Differences {
 public:
  void compare(const std::string& text) {
    const std::string ours = to_lower_case(text), icu = icu_lower_case(text);
    if (ours == icu) return;
    if (++count_ <= 20) {
      ADD_FAILURE() << "text " << hex_of(text) << "lower case " << hex_of(ours) << "ICU "
                    << hex_of(icu);
    }
  }
  ~Differences() { EXPECT_EQ(count_, 0) << "texts lower-cased otherwise than by ICU"; }

 private:
  int count_ = 0;
};

// ICU knows the Unicode version of its data and each character's age. With the table's version
// every code point is compared, unassigned ones included; with another, the code points
// assigned in both: those ICU assigns, in the table's version or before.
class CaseReference : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    UVersionInfo icu;
    u_getUnicodeVersion(icu);
    u_versionFromString(table_version_, std::string(case_table::unicode_version).c_str());
    same_version_ = std::equal(icu, icu + U_MAX_VERSION_LENGTH, table_version_);
    char icu_text[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(icu, icu_text);
    std::cout << "Unicode " << case_table::unicode_version << " in the table, " << icu_text
              << " in ICU: "
              << (same_version_ ? "every code point" : "the code points assigned in both")
              << " compared\n";
  }

  static bool compared(char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (same_version_) return true;
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(c), age);
    const bool newer = std::lexicographical_compare(
        table_version_, table_version_ + U_MAX_VERSION_LENGTH, age, age + U_MAX_VERSION_LENGTH);
    return u_charType(static_cast<UChar32>(c)) != U_UNASSIGNED && !newer;
  }

  static inline UVersionInfo table_version_;
  static inline bool same_version_ = false;
};

TEST_F(CaseReference, EveryCodePointAlone) {
  Differences differences;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (compared(c)) differences.compare(utf8_of(c));
  }
}

// Σ is final after "A c" when c is cased or case-ignorable, and not final before c when c is
// cased and not case-ignorable: together the two contexts read both properties of c.
TEST_F(CaseReference, EveryCodePointBesideASigma) {
  Differences differences;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!compared(c)) continue;
    differences.compare("A" + utf8_of(c) + "\u03A3");
    differences.compare("A\u03A3" + utf8_of(c));
  }
}

// Strings of characters and bytes that the rules treat apart: capital sigmas and İ; cased and
// uncased letters, beyond the BMP too; case-ignorable ones (an apostrophe, a combining accent,
// a soft hyphen, a zero-width joiner); characters both cased and case-ignorable (U+0345, ʰ);
// and ill-formed bytes: a stray continuation, a lone lead byte, sequences cut short, an
// overlong, a surrogate, a byte that never starts one.
TEST_F(CaseReference, RandomStringsOfTheContextsAndIllFormedBytes) {
  const std::vector<std::string> pieces = {
      "\u03A3", "\u03A3", "\u03C3", "\u0130", "I", "A", "z", "1", " ", ".", "'", "\u0301",
      "\u00AD", "\u200D", "\u0345", "\u02B0", "\u00DF", "\U00010400", "\U0001E900", "\u4E2D",
      "\x80", "\xCE", "\xE2\x82", "\xF0\x9F\x98", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xFF"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1), length(1, 8);
  Differences differences;
  for (int n = 0; n < 200000; ++n) {
    std::string text;
    for (std::size_t k = length(random); k > 0; --k) text += pieces[piece(random)];
    differences.compare(text);
  }
}

// Every string of one or two bytes, and of three and four bytes whose later bytes lie at the
// edges of the ranges a well-formed sequence allows: each maximal subpart of an ill-formed
// sequence is one U+FFFD, as in ICU.
TEST_F(CaseReference, EveryShortByteSequence) {
  const unsigned char edges[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF4};
  Differences differences;
  for (int first = 0; first < 256; ++first) {
    const std::string lead(1, static_cast<char>(first));
    differences.compare(lead);
    for (int second = 0; second < 256; ++second) differences.compare(lead + static_cast<char>(second));
    if (first < 0x80) continue;
    for (unsigned char second : edges) {
      for (unsigned char third : edges) {
        const std::string three = lead + static_cast<char>(second) + static_cast<char>(third);
        differences.compare(three);
        for (unsigned char fourth : edges) differences.compare(three + static_cast<char>(fourth));
      }
    }
  }
}

}  // namespace
}  // namespace zelvan

#include "common/case_mapping.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvan {
namespace {

TEST(CaseMapping, FullDefaultLowerCase) {
  const struct {
    std::string text, lower;
  } cases[] = {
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
  for (const auto& c : cases) EXPECT_EQ(to_lower_case(c.text), c.lower) << c.text;
}

}  // namespace
}  // namespace zelvan

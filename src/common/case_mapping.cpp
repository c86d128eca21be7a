#include "common/case_mapping.h"

#include <algorithm>
#include <span>

#include "common/case_table.h"
#include "common/unicode.h"

namespace zelvan {
namespace {

constexpr char32_t kCapitalIWithDot = U'\u0130';
constexpr char32_t kCapitalSigma = U'\u03A3';

char32_t simple_lower_case(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  const auto runs = case_table::lower_runs;
  const auto after = std::upper_bound(runs.begin(), runs.end(), c,
                                      [](char32_t code, const auto& run) { return code < run.first; });
  if (after == runs.begin()) return c;
  const case_table::LowerRun& run = *(after - 1);
  if (c > run.last || (c - run.first) % run.stride != 0) return c;
  return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

bool in_ranges(std::span<const case_table::CodeRange> ranges, char32_t c) {
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                      [](char32_t code, const auto& range) { return code < range.first; });
  return after != ranges.begin() && c <= (after - 1)->last;
}

// Whether the first character from `first` to `last` that is not case-ignorable is cased. A
// character with both properties (U+0345, modifier letters such as ʰ) is passed over as
// case-ignorable, as ICU does; the tests hold the results to ICU's.
template <typename Iterator>
bool cased_past_ignorables(Iterator first, Iterator last) {
  for (; first != last; ++first) {
    if (!in_ranges(case_table::case_ignorable, *first)) return in_ranges(case_table::cased, *first);
  }
  return false;
}

// A capital sigma ends a word when a cased letter comes before it and none after it, each
// past any case-ignorable characters (an apostrophe, a combining accent).
bool sigma_ends_word(std::u32string_view text, std::size_t i) {
  const std::u32string_view before = text.substr(0, i), after = text.substr(i + 1);
  return cased_past_ignorables(before.rbegin(), before.rend()) &&
         !cased_past_ignorables(after.begin(), after.end());
}

}  // namespace

std::string to_lower_case(std::string_view utf8) {
  const std::u32string text = decode_utf8_replacing_subparts(utf8);
  std::string lower;
  lower.reserve(utf8.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == kCapitalIWithDot) {
      lower += "i\u0307";
    } else if (c == kCapitalSigma) {
      append_utf8(sigma_ends_word(text, i) ? U'\u03C2' : U'\u03C3', lower);
    } else {
      append_utf8(simple_lower_case(c), lower);
    }
  }
  return lower;
}

}  // namespace zelvan

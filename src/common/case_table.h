// The Unicode character data that lower-casing reads, in case_table.cpp, which
// scripts/generate-case-table.py writes from the Unicode Character Database.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zelvan::case_table {

// Every `stride`-th code point from `first` to `last` has the simple lower case code + `delta`.
struct LowerRun {
  char32_t first, last;
  std::uint8_t stride;
  std::int32_t delta;
};

// The code points from `first` to `last`, both included.
struct CodeRange {
  char32_t first, last;
};

// The Unicode version of the data, such as "15.0.0".
extern const std::string_view unicode_version;
// In ascending order, not overlapping; code points in no run are their own lower case.
extern const std::span<const LowerRun> lower_runs;
// The Cased and Case_Ignorable properties, as ascending ranges that neither overlap nor touch.
extern const std::span<const CodeRange> cased;
extern const std::span<const CodeRange> case_ignorable;

}  // namespace zelvan::case_table

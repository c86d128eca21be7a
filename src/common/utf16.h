// UTF-16 text as the system frameworks hand it out and take it in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

constexpr bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The scalar value a high and a low surrogate stand for together.
constexpr char32_t scalar_from_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The scalars of `units`; a surrogate that is not part of a pair becomes U+FFFD.
std::u32string scalars_from_utf16(std::u16string_view units);

// UTF-16 of Unicode scalar values, with surrogate pairs above U+FFFF.
std::u16string utf16_from_scalars(std::u32string_view scalars);

// UTF-8 of `units`; a surrogate that is not part of a pair becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view units);

// `units` cut into pieces of at most `max_units` code units (at least 2), never between the
// two halves of a surrogate pair. Empty text gives one empty piece.
std::vector<std::u16string_view> split_utf16(std::u16string_view units, std::size_t max_units);

}  // namespace zelvan

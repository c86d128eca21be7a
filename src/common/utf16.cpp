#include "common/utf16.h"

#include <algorithm>

#include "common/unicode.h"

namespace zelvan {

std::u32string scalars_from_utf16(std::u16string_view units) {
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      out.push_back(scalar_from_surrogates(unit, units[i + 1]));
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      out.push_back(U'\uFFFD');
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

std::u16string utf16_from_scalars(std::u32string_view scalars) {
  std::u16string units;
  units.reserve(scalars.size());
  for (char32_t c : scalars) {
    if (c < 0x10000) {
      units.push_back(static_cast<char16_t>(c));
    } else {
      const char32_t offset = c - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    }
  }
  return units;
}

std::string utf8_from_utf16(std::u16string_view units) { return encode_utf8(scalars_from_utf16(units)); }

std::vector<std::u16string_view> split_utf16(std::u16string_view units, std::size_t max_units) {
  std::vector<std::u16string_view> pieces;
  do {
    std::size_t length = std::min(max_units, units.size());
    if (length < units.size() && length > 1 && is_high_surrogate(units[length - 1]) &&
        is_low_surrogate(units[length])) {
      --length;
    }
    pieces.push_back(units.substr(0, length));
    units.remove_prefix(length);
  } while (!units.empty());
  return pieces;
}

}  // namespace zelvan

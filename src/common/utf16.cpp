#include "common/utf16.h"

#include <algorithm>

#include "common/unicode.h"

namespace zelvan {

std::string utf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      append_utf8(scalar_from_surrogates(unit, units[i + 1]), out);
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_utf8(U'\uFFFD', out);
    } else {
      append_utf8(unit, out);
    }
  }
  return out;
}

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

#include "json/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <version>

// Apple declares strtod_l and newlocale in <xlocale.h>; glibc in <stdlib.h> and <locale.h>.
#if __has_include(<xlocale.h>)
#include <xlocale.h>
#endif
#include <locale.h>

namespace zelvan {
namespace {

bool has_nonzero_digit(std::string_view text) {
  for (const char c : text) {
    if (c == 'e' || c == 'E') return false;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// Made once: the "C" locale is built into the C library, so this does not fail in practice.
// Windows's C library names the same calls with an underscore.
#if defined(_WIN32)
using Locale = _locale_t;
Locale c_locale() {
  static const Locale locale = _create_locale(LC_ALL, "C");
  return locale;
}
double strtod_in(const char* text, Locale locale) { return _strtod_l(text, nullptr, locale); }
#else
using Locale = locale_t;
Locale c_locale() {
  static const Locale locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return locale;
}
double strtod_in(const char* text, Locale locale) { return strtod_l(text, nullptr, locale); }
#endif

}  // namespace

std::optional<double> double_from_number_text_by_strtod(std::string_view text) {
  const std::string terminated(text);
  const double value = strtod_in(terminated.c_str(), c_locale());
  // errno says ERANGE for subnormal results too, which keep their value here; only the two
  // ends of the range are out of it.
  if (std::isinf(value) || (value == 0.0 && has_nonzero_digit(text))) return std::nullopt;
  return value;
}

std::optional<double> double_from_number_text(std::string_view text) {
#if defined(__cpp_lib_to_chars)
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) return std::nullopt;
  return value;
#else
  return double_from_number_text_by_strtod(text);
#endif
}

}  // namespace zelvan

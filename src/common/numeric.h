// The two rules for numbers that come from floating point, shared by every layer: rounding
// goes to the nearest integer with halves away from zero, and conversion to a fixed-width
// integer truncates toward zero and saturates at the type's limits, NaN giving 0.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace zelvan {

// std::round already rounds halves away from zero, for every double and exactly.
inline double round_half_away_from_zero(double value) { return std::round(value); }

template <std::integral T>
T saturating_cast(double value) {
  constexpr T lowest = std::numeric_limits<T>::min();
  constexpr T highest = std::numeric_limits<T>::max();
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(lowest)) return lowest;
  // The maximum of a 64-bit type is not representable and rounds up to a power of two, so
  // `>=` also catches the values that would overflow the truncating cast.
  if (value >= static_cast<double>(highest)) return highest;
  return static_cast<T>(value);
}

// Rounded, then saturated: the usual way a measured coordinate becomes an integer.
template <std::integral T>
T saturating_round(double value) {
  return saturating_cast<T>(round_half_away_from_zero(value));
}

}  // namespace zelvan

#include "native/macos/event_payloads.h"

#include <limits>

#include "common/utf16.h"

namespace zelvan::macos {
namespace {

constexpr std::size_t kMaxUnicodeStringUnits = 20;

std::int32_t negated(std::int32_t lines) {
  return lines == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                            : -lines;
}

bool starts_with_break(std::u32string_view text) {
  return !text.empty() && (text.front() == U'\n' || text.front() == U'\r');
}

}  // namespace

std::vector<std::u16string> string_event_units(std::u32string_view text) {
  std::u16string units;
  if (starts_with_break(text)) units = u"\u200B";
  units += utf16_from_scalars(text);
  std::vector<std::u16string> events;
  for (std::u16string_view piece : split_utf16(units, kMaxUnicodeStringUnits)) events.emplace_back(piece);
  return events;
}

std::size_t scalars_in_events(std::u32string_view text, std::size_t events) {
  const std::vector<std::u16string> strings = string_event_units(text);
  std::size_t units = 0;
  for (std::size_t i = 0; i < events && i < strings.size(); ++i) units += strings[i].size();
  // The zero-width space before a leading line break is no character of the text.
  if (events > 0 && starts_with_break(text)) --units;
  std::size_t scalars = 0;
  for (char32_t c : text) {
    const std::size_t width = c > 0xFFFF ? 2 : 1;
    if (width > units) break;
    units -= width;
    ++scalars;
  }
  return scalars;
}

ScrollWheels line_scroll_wheels(ScrollAxis axis, std::int32_t lines) {
  if (axis == ScrollAxis::vertical) return {1, negated(lines), 0};
  return {2, 0, negated(lines)};
}

PointerDelta pointer_delta(PointerLocation from, PointerLocation to) {
  return {std::int64_t{to.x} - from.x, std::int64_t{to.y} - from.y};
}

}  // namespace zelvan::macos

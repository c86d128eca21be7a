#include "native/windows/text_strokes.h"

#include "common/utf16.h"

namespace zelvan::windows {

std::vector<TextStroke> text_strokes(std::u32string_view text, bool after_carriage_return) {
  std::vector<TextStroke> strokes;
  std::size_t i = 0;
  if (after_carriage_return && text.starts_with(U'\n')) {
    // Nothing to press; the character still counts as typed with the next stroke.
    ++i;
  }
  const std::size_t skipped = i;
  for (; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\t') {
      strokes.push_back({NamedKey::Tab, 1});
    } else if (c == U'\r' || c == U'\n') {
      const bool pair = c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n';
      strokes.push_back({NamedKey::Return, pair ? 2u : 1u});
      if (pair) ++i;
    } else {
      const std::u16string units = utf16_from_scalars(std::u32string_view(&text[i], 1));
      for (std::size_t u = 0; u < units.size(); ++u) {
        strokes.push_back({UnitStroke{units[u]}, u + 1 == units.size() ? 1u : 0u});
      }
    }
  }
  if (skipped > 0 && !strokes.empty()) strokes.front().completes += skipped;
  return strokes;
}

}  // namespace zelvan::windows

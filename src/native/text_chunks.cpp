#include "native/text_chunks.h"

#include <algorithm>

namespace zelvan {

std::vector<std::u32string_view> chunk_scalars(std::u32string_view text, std::size_t size) {
  std::vector<std::u32string_view> chunks;
  for (std::size_t start = 0; start < text.size(); start += size) {
    chunks.push_back(text.substr(start, std::min(size, text.size() - start)));
  }
  return chunks;
}

std::u16string to_utf16(std::u32string_view scalars) {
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

}  // namespace zelvan

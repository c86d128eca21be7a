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

}  // namespace zelvan

#include "native/key_code_search.h"

namespace zelvan {

std::uint16_t find_key_code(char32_t c, const KeyTranslator& translate) {
  if (c > 0xFFFF) return 0;
  const std::u16string wanted(1, static_cast<char16_t>(c));
  std::uint16_t found = 0;
  for (std::uint16_t code = 0; code < 128; ++code) {
    if (translate(code, false) == wanted || translate(code, true) == wanted) found = code;
  }
  return found;
}

}  // namespace zelvan

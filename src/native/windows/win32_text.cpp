#include "native/windows/win32_text.h"

#include "common/unicode.h"
#include "common/utf16.h"

namespace zelvan::windows {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");

std::string utf8_from_wide(std::wstring_view wide) {
  return utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::wstring wide_from_utf8(std::string_view utf8) {
  const std::u16string units = utf16_from_scalars(decode_utf8(utf8));
  return std::wstring(reinterpret_cast<const wchar_t*>(units.data()), units.size());
}

}  // namespace zelvan::windows

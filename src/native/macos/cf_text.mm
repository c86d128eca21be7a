#include <string>

#include "common/utf16.h"
#include "native/macos/cf_owned.h"

namespace zelvan::macos {

// Through UTF-16 rather than CFStringGetCString, which gives up on the whole string when one
// unit (a lone surrogate) has no UTF-8 form.
std::string utf8_of(CFStringRef text) {
  if (text == nullptr) return {};
  const CFIndex length = CFStringGetLength(text);
  std::u16string units(static_cast<std::size_t>(length), u'\0');
  CFStringGetCharacters(text, CFRangeMake(0, length), reinterpret_cast<UniChar*>(units.data()));
  return utf8_from_utf16(units);
}

}  // namespace zelvan::macos

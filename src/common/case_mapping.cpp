#include "common/case_mapping.h"

#include <unicode/ustring.h>

#include <limits>
#include <stdexcept>

#include "common/utf16.h"

namespace zelvan {
namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;

// ICU measures text in int32_t units. This bound leaves ample room for lower-casing to double
// the UTF-16 length (İ → i̇).
constexpr std::size_t kLongestText = std::numeric_limits<std::int32_t>::max() / 8;

void check(UErrorCode status) {
  if (U_FAILURE(status)) throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
}

std::u16string utf16_of(std::string_view utf8) {
  // UTF-16 never needs more units than UTF-8 needs bytes.
  std::u16string out(utf8.size(), u'\0');
  std::int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &length, utf8.data(),
                       static_cast<std::int32_t>(utf8.size()), kReplacementCharacter, nullptr,
                       &status);
  check(status);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

std::string to_lower_case(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() > kLongestText) throw std::length_error("text too long to change its case");
  const std::u16string source = utf16_of(utf8);
  std::u16string lower(source.size(), u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale is the root locale: no language-specific rules.
    const std::int32_t length =
        u_strToLower(lower.data(), static_cast<std::int32_t>(lower.size()), source.data(),
                     static_cast<std::int32_t>(source.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      lower.resize(static_cast<std::size_t>(length));
      continue;
    }
    check(status);
    lower.resize(static_cast<std::size_t>(length));
    return utf8_from_utf16(lower);
  }
}

}  // namespace zelvan

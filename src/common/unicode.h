// Small Unicode helpers shared by every layer (UTF-8 validity, White_Space trimming,
// scalar decoding). Bytes are taken to be valid UTF-8 unless a function says otherwise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvan {

bool is_valid_utf8(std::string_view bytes);

// `bytes` as valid UTF-8: a byte that is no part of a well-formed sequence becomes U+FFFD.
std::string utf8_with_replacements(std::string_view bytes);

// True for the characters with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// `text` without leading and trailing White_Space characters.
std::string_view trim_unicode_white_space(std::string_view text);

// The Unicode scalar values of valid UTF-8 text.
std::u32string decode_utf8(std::string_view text);
// The Unicode scalar values of any bytes: each maximal subpart of an ill-formed sequence (the
// longest start of a well-formed one, or else a single byte) becomes one U+FFFD, as the Unicode
// standard recommends.
std::u32string decode_utf8_replacing_subparts(std::string_view bytes);
std::string encode_utf8(std::u32string_view scalars);
void append_utf8(char32_t scalar, std::string& out);

// How many Unicode scalar values valid UTF-8 text holds.
std::size_t count_scalars(std::string_view text);

}  // namespace zelvan

// Unicode letter case for matching names typed by a person against names the system shows.
#pragma once

#include <string>
#include <string_view>

namespace zelvan {

// The full default lower-case mapping of UTF-8 text (the locale-independent one, with the
// context rules such as a word-final capital sigma becoming ς). Each maximal subpart of
// ill-formed bytes becomes one U+FFFD.
std::string to_lower_case(std::string_view utf8);

}  // namespace zelvan

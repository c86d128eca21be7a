// Text as Windows keyboard input: each character as KEYEVENTF_UNICODE strokes of its UTF-16
// units (a surrogate pair as two), and tabs and line breaks as their keys, since a Windows
// program takes a line break from the Enter key (a line feed alone as a character is not one).
// Plain C++, so that every platform tests it.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

#include "native/desktop.h"

namespace zelvan::windows {

struct UnitStroke {
  char16_t unit = 0;
  friend bool operator==(const UnitStroke&, const UnitStroke&) = default;
};

// One stroke (down and up) and the count of the text's characters it completes.
struct TextStroke {
  std::variant<UnitStroke, NamedKey> what;
  std::size_t completes = 0;
  friend bool operator==(const TextStroke&, const TextStroke&) = default;
};

// A tab becomes Tab; a line feed, a carriage return, and the two together, become one Return.
// `after_carriage_return` when the text before this one ended in a carriage return, so that
// a pair cut between two posts is still one Return: a leading line feed then makes no stroke.
std::vector<TextStroke> text_strokes(std::u32string_view text, bool after_carriage_return);

}  // namespace zelvan::windows

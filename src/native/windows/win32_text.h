// Text between the UTF-8 of the server and the UTF-16 of Win32 (wchar_t is 16 bits there).
#pragma once

#include <string>
#include <string_view>

namespace zelvan::windows {

std::string utf8_from_wide(std::wstring_view wide);
std::wstring wide_from_utf8(std::string_view utf8);

}  // namespace zelvan::windows

// Base64 of binary data: the standard alphabet, "=" padding, no line breaks.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zelvan {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace zelvan

// Cutting typed text into the pieces that travel as Unicode string events.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

// Consecutive pieces of at most `size` scalars (the last may be shorter); none for "".
std::vector<std::u32string_view> chunk_scalars(std::u32string_view text, std::size_t size);

}  // namespace zelvan

// Turns the rows a capture delivers (B,G,R,A pixels, each row padded to bytes_per_row)
// into a CapturedImage of tightly packed R,G,B,A rows. Shared by every real back end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "native/desktop.h"

namespace zelvan {

std::expected<CapturedImage, std::string> pack_bgra_rows(std::span<const std::uint8_t> data,
                                                        std::uint32_t width, std::uint32_t height,
                                                        std::size_t bytes_per_row);

// "Unknown Monitor {id}": the name of a display the system gives no name for.
std::string fallback_display_name(std::uint32_t display_id);

}  // namespace zelvan

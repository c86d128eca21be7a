// PNG encoding of RGB images: truecolour, 8 bits per channel, no interlacing, and only the
// IHDR, IDAT and IEND chunks. Compressed for speed, with the row filter chosen per row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "server/image/image.h"

namespace zelvan {

// Largest data length of one chunk that PNG allows.
inline constexpr std::size_t kMaxPngChunkBytes = 0x7FFFFFFF;

// Consumes the image so that its pixels are released as soon as the rows are filtered.
// The compressed stream is split into IDAT chunks of at most `max_idat_bytes` each.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(
    RgbImage image, std::size_t max_idat_bytes = kMaxPngChunkBytes);

// The filtered scanlines PNG compresses: per row one filter-type byte, then the filtered
// bytes. The filter of each row is the one with the smallest sum of absolute values of its
// bytes read as signed.
std::vector<std::uint8_t> filter_rows(const RgbImage& image);

}  // namespace zelvan

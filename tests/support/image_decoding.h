// Reading the screenshot encodings back in tests: Base64 text, PNG chunks as written, and
// PNG pixels as libpng, an independent decoder that checks every CRC and the stream, sees them.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan::testing {

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// The chunks after the signature, in file order.
std::vector<PngChunk> png_chunks(const std::vector<std::uint8_t>& png);

struct DecodedPng {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

std::expected<DecodedPng, std::string> decode_png_rgb(const std::vector<std::uint8_t>& png);

// Standard Base64 with padding; fails on any other character or a length not a multiple of 4.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace zelvan::testing

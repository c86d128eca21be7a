#include "server/image/base64.h"

#include <cstddef>

namespace zelvan {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  const std::size_t full = bytes.size() / 3;
  const std::size_t rest = bytes.size() % 3;
  const std::size_t length = (full + (rest != 0)) * 4;
  std::string text;
  text.resize_and_overwrite(length, [&](char* out, std::size_t) {
    const std::uint8_t* in = bytes.data();
    for (std::size_t i = 0; i < full; ++i, in += 3, out += 4) {
      const std::uint32_t group =
          (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
      out[0] = kAlphabet[group >> 18];
      out[1] = kAlphabet[(group >> 12) & 63];
      out[2] = kAlphabet[(group >> 6) & 63];
      out[3] = kAlphabet[group & 63];
    }
    if (rest != 0) {
      const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (rest == 2 ? in[1] << 8 : 0);
      out[0] = kAlphabet[group >> 18];
      out[1] = kAlphabet[(group >> 12) & 63];
      out[2] = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
      out[3] = '=';
    }
    return length;
  });
  return text;
}

}  // namespace zelvan

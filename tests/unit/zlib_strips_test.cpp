#include "image/zlib_strips.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "common/worker_pool.h"

namespace zelvan {
namespace {

// Runs, repeats from far back and noise, so that matches cross the strip cuts.
std::vector<std::uint8_t> mixed_bytes(std::size_t n) {
  std::vector<std::uint8_t> data(n);
  std::uint32_t noise = 7;
  for (std::size_t i = 0; i < n; ++i) {
    noise = noise * 1103515245u + 12345u;
    const std::size_t part = (i / 5000) % 3;
    data[i] = part == 0 ? static_cast<std::uint8_t>(i / 64)
                        : part == 1 && i >= 20000 ? data[i - 20000]
                                                  : static_cast<std::uint8_t>(noise >> 24);
  }
  return data;
}

std::vector<std::uint8_t> inflate_all(const std::vector<std::uint8_t>& stream, std::size_t size) {
  std::vector<std::uint8_t> out(size + 1);
  uLongf length = out.size();
  EXPECT_EQ(uncompress(out.data(), &length, stream.data(), stream.size()), Z_OK);
  out.resize(length);
  return out;
}

// Noise that no coder shrinks: libdeflate stores it, and its strips end on byte boundaries.
std::vector<std::uint8_t> noise_bytes(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  return bytes;
}

// Lines of text-like bytes with a changing vocabulary, so that libdeflate splits a strip into
// several blocks and its final block ends anywhere in a byte.
std::vector<std::uint8_t> wordy_bytes(std::size_t n) {
  std::vector<std::uint8_t> data;
  std::uint32_t seed = 11;
  while (data.size() < n) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t word = (seed >> 16) % (8 + data.size() / 40000 % 50);
    for (std::size_t i = 0; i <= word % 9; ++i) data.push_back(static_cast<std::uint8_t>('a' + (word * 7 + i) % 26));
    data.push_back((seed >> 8) % 11 == 0 ? '\n' : ' ');
  }
  data.resize(n);
  return data;
}

TEST(ZlibStrips, OneStreamThatInflatesBackWhateverTheThreads) {
  constexpr std::size_t kStrip = ZlibStrips::kStripBytes;
  struct Data {
    const char* name;
    std::vector<std::uint8_t> (*make)(std::size_t);
  };
  const Data kinds[] = {{"mixed", mixed_bytes},
                        {"noise", [](std::size_t n) { return noise_bytes(n, 5); }},
                        {"wordy", wordy_bytes}};
  for (StripCoder coder : {StripCoder::zlib_primed, StripCoder::level6}) {
    for (const Data& kind : kinds) {
      for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, kStrip, kStrip + 1,
                               3 * kStrip + 777, 9 * kStrip + 5}) {
        const auto data = kind.make(size);
        std::vector<std::uint8_t> first;
        for (unsigned threads : {1u, 4u}) {
          WorkerPool pool(threads);
          ZlibStrips strips;
          std::vector<std::uint8_t> stream = {0xAB};  // appended after what is there
          ASSERT_TRUE(strips.compress(data, pool, stream, coder));
          ASSERT_EQ(stream[0], 0xAB);
          stream.erase(stream.begin());
          EXPECT_EQ(inflate_all(stream, size), data)
              << kind.name << ", " << size << " bytes, " << threads << " threads, coder "
              << static_cast<int>(coder);
          if (first.empty()) first = stream;
          EXPECT_EQ(stream, first) << "the cuts do not depend on the threads";
        }
      }
    }
  }
}

TEST(ZlibStrips, PrimingWithThe32KiBBeforeACutKeepsTheMatchesAcrossIt) {
  // Noise, then its last 30,000 bytes again right after the first cut: primed, the repeat
  // costs a few matches instead of 30,000 literals.
  std::vector<std::uint8_t> data = noise_bytes(ZlibStrips::kStripBytes, 3);
  data.insert(data.end(), data.end() - 30000, data.end());
  const auto tail = noise_bytes(50000, 4);
  data.insert(data.end(), tail.begin(), tail.end());
  WorkerPool pool(2);
  ZlibStrips strips;
  std::vector<std::uint8_t> stream;
  ASSERT_TRUE(strips.compress(data, pool, stream));
  EXPECT_LT(stream.size(), ZlibStrips::kStripBytes + tail.size() + 2000);
  EXPECT_EQ(inflate_all(stream, data.size()), data);
}

}  // namespace
}  // namespace zelvan

#include "native/capture_packing.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvan {
namespace {

// Rows of B,G,R,A pixels numbered so that every byte tells where it came from, each row
// followed by `padding` bytes of 0xEE.
std::vector<std::uint8_t> bgra_rows(std::uint32_t width, std::uint32_t height,
                                    std::size_t padding) {
  std::vector<std::uint8_t> data;
  for (std::uint32_t r = 0; r < height; ++r) {
    for (std::uint32_t c = 0; c < width; ++c) {
      const auto n = static_cast<std::uint8_t>((r * width + c) * 4);
      data.insert(data.end(), {n, static_cast<std::uint8_t>(n + 1),
                               static_cast<std::uint8_t>(n + 2), static_cast<std::uint8_t>(n + 3)});
    }
    data.insert(data.end(), padding, 0xEE);
  }
  return data;
}

void expect_rgba(const CapturedImage& image, std::uint32_t width, std::uint32_t height) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  ASSERT_EQ(image.pixels.size(), std::size_t{width} * height * 4);
  for (std::uint32_t r = 0; r < height; ++r) {
    for (std::uint32_t c = 0; c < width; ++c) {
      const std::size_t at = (std::size_t{r} * width + c) * 4;
      const auto n = static_cast<std::uint8_t>(at);
      // Blue and red swap places; green and alpha stay.
      EXPECT_EQ(image.pixels[at], n + 2) << r << "," << c;
      EXPECT_EQ(image.pixels[at + 1], n + 1);
      EXPECT_EQ(image.pixels[at + 2], n);
      EXPECT_EQ(image.pixels[at + 3], static_cast<std::uint8_t>(n + 3));
    }
  }
}

TEST(PackBgraRows, DropsRowPaddingAndSwapsBlueAndRed) {
  for (std::size_t padding : {0u, 4u, 20u, 3u}) {
    const auto data = bgra_rows(5, 3, padding);
    auto image = pack_bgra_rows(data, 5, 3, 5 * 4 + padding);
    ASSERT_TRUE(image) << image.error();
    expect_rgba(*image, 5, 3);
  }
}

TEST(PackBgraRows, KeepsOnlyTheRowsOfTheImage) {
  const auto data = bgra_rows(4, 6, 8);
  auto image = pack_bgra_rows(data, 4, 4, 24);
  ASSERT_TRUE(image) << image.error();
  expect_rgba(*image, 4, 4);
}

TEST(PackBgraRows, AcceptsALastRowWithoutItsPadding) {
  auto data = bgra_rows(3, 2, 4);
  data.resize(data.size() - 4);
  auto image = pack_bgra_rows(data, 3, 2, 16);
  ASSERT_TRUE(image) << image.error();
  expect_rgba(*image, 3, 2);
}

TEST(PackBgraRows, FailsWithATextOnImpossibleLayouts) {
  const auto data = bgra_rows(4, 4, 0);
  EXPECT_EQ(pack_bgra_rows(data, 4, 4, 0).error(),
            "the capture's rows of 0 bytes cannot hold 4 pixels");
  EXPECT_EQ(pack_bgra_rows(data, 4, 4, 15).error(),
            "the capture's rows of 15 bytes cannot hold 4 pixels");
  EXPECT_EQ(pack_bgra_rows(data, 4, 5, 16).error(),
            "the raw pixel buffer could not be turned into an RGBA image (64 bytes for 4 x 5 "
            "pixels at 16 bytes per row)");
  // The last row is one byte short of its pixels.
  EXPECT_FALSE(pack_bgra_rows(std::span(data).first(63), 4, 4, 16));
  EXPECT_FALSE(pack_bgra_rows({}, 1, 1, 4));
  // A bytes-per-row value so large that the rows cannot be counted still fails cleanly.
  EXPECT_FALSE(pack_bgra_rows(data, 4, 4, SIZE_MAX));
}

TEST(FallbackDisplayName, NamesTheIdentifier) {
  EXPECT_EQ(fallback_display_name(69733248), "Unknown Monitor 69733248");
  EXPECT_EQ(fallback_display_name(0), "Unknown Monitor 0");
}

}  // namespace
}  // namespace zelvan

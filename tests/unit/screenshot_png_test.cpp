#include "image/screenshot_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <string>

#include "support/image_decoding.h"
#include "support/pixel_rows.h"
#include "support/reference_resample.h"

namespace zelvan {
namespace {

std::vector<std::uint8_t> decoded_rgb(const std::vector<std::uint8_t>& png, std::uint32_t width,
                                      std::uint32_t height) {
  auto decoded = testing::decode_png_rgb(png);
  if (!decoded) {
    ADD_FAILURE() << decoded.error();
    return {};
  }
  EXPECT_EQ(decoded->width, width);
  EXPECT_EQ(decoded->height, height);
  return std::move(decoded->rgb);
}

// Resampled (primed zlib strips) and at its own size (level-6 strips), from padded B,G,R,X
// rows, with each kernel; the same PNG again after the buffers and threads were given back.
TEST(ScreenshotEncoder, EncodesTheResampledOrCopiedPixelsAndRepeatsAfterRelease) {
  struct Case {
    std::uint32_t w, h, tw, th;
  };
  for (const Case& c : {Case{900, 700, 450, 350}, Case{333, 200, 333, 200}, Case{50, 1, 7, 1},
                        Case{1, 1, 1, 1}}) {
    const RgbaImage source = testing::noise_image(c.w, c.h, c.w + c.tw);
    const auto bytes = testing::rows_in_order(source, PixelOrder::bgrx, 8);
    const PixelRows rows = testing::rows_view(bytes, c.w, c.h, PixelOrder::bgrx, 8);
    const auto expected = testing::without_alpha(
        c.w == c.tw && c.h == c.th ? source : testing::reference_resample(source, c.tw, c.th));
    for (Kernel kernel : available_kernels()) {
      ScreenshotEncoder encoder(kernel);
      auto png = encoder.encode(rows, c.tw, c.th);
      ASSERT_TRUE(png) << png.error();
      EXPECT_TRUE(decoded_rgb(*png, c.tw, c.th) == expected) << c.w << "x" << c.h;
      encoder.release();
      auto again = encoder.encode(rows, c.tw, c.th);
      ASSERT_TRUE(again) << again.error();
      EXPECT_EQ(*again, *png);
    }
  }
}

// Rows that have not arrived hold other bytes, so that reading one early changes the image.
TEST(ScreenshotEncoder, MakesTheSamePngFromRowsThatArriveInBands) {
  struct Case {
    std::uint32_t w, h, tw, th, band;
  };
  for (const Case& c : {Case{900, 700, 450, 350, 45}, Case{900, 700, 450, 350, 1},
                        Case{333, 200, 333, 200, 64}, Case{40, 30, 70, 50, 7}, Case{5, 3, 5, 3, 3}}) {
    const RgbaImage source = testing::noise_image(c.w, c.h, c.band);
    const auto bytes = testing::rows_in_order(source, PixelOrder::bgrx, 8);
    const std::size_t row_bytes = std::size_t{c.w} * 4 + 8;
    ScreenshotEncoder encoder;
    const auto whole = encoder.encode(testing::rows_view(bytes, c.w, c.h, PixelOrder::bgrx, 8), c.tw, c.th);
    ASSERT_TRUE(whole) << whole.error();

    std::vector<std::uint8_t> arriving(bytes.size(), 0x5A);
    std::uint32_t in = 0;
    const RowArrival arrival = [&]() -> std::expected<std::uint32_t, std::string> {
      const std::uint32_t next = std::min(c.h, in + c.band);
      std::copy(bytes.begin() + in * row_bytes, bytes.begin() + next * row_bytes, arriving.begin() + in * row_bytes);
      return in = next;
    };
    const auto banded =
        encoder.encode(testing::rows_view(arriving, c.w, c.h, PixelOrder::bgrx, 8), c.tw, c.th, arrival);
    ASSERT_TRUE(banded) << banded.error();
    EXPECT_EQ(in, c.h);
    EXPECT_EQ(*banded, *whole) << c.w << "x" << c.h << " in bands of " << c.band;
  }
}

// A turned frame becomes the PNG of its picture, resampled or at its own size, with each
// kernel; while its rows arrive, only rows the picture already has are made (a turned picture's
// rows wait for the whole frame), since rows not yet in hold other bytes.
TEST(ScreenshotEncoder, EncodesTheTurnedPictureOfATurnedFrameAlsoWhileItsRowsArrive) {
  constexpr std::uint32_t w = 90, h = 61, band = 16;
  const RgbaImage source = testing::noise_image(w, h, 4);
  const auto bytes = testing::rows_in_order(source, PixelOrder::bgrx, 8);
  const std::size_t row_bytes = std::size_t{w} * 4 + 8;
  for (Orientation orientation : testing::kOrientations) {
    const RgbaImage picture = testing::turned(source, orientation);
    const PixelRows rows = testing::rows_view(bytes, w, h, PixelOrder::bgrx, 8, orientation);
    for (const auto& [tw, th] : {std::pair{picture.width, picture.height},
                                 std::pair{picture.width / 2, picture.height / 3}}) {
      const auto expected = testing::without_alpha(
          tw == picture.width ? picture : testing::reference_resample(picture, tw, th));
      for (Kernel kernel : available_kernels()) {
        ScreenshotEncoder encoder(kernel);
        auto png = encoder.encode(rows, tw, th);
        ASSERT_TRUE(png) << png.error();
        EXPECT_TRUE(decoded_rgb(*png, tw, th) == expected)
            << testing::orientation_name(orientation) << " -> " << tw << "x" << th;

        std::vector<std::uint8_t> arriving(bytes.size(), 0x5A);
        std::uint32_t in = 0;
        const RowArrival arrival = [&]() -> std::expected<std::uint32_t, std::string> {
          const std::uint32_t next = std::min(h, in + band);
          std::copy(bytes.begin() + in * row_bytes, bytes.begin() + next * row_bytes,
                    arriving.begin() + in * row_bytes);
          return in = next;
        };
        const auto banded = encoder.encode(
            testing::rows_view(arriving, w, h, PixelOrder::bgrx, 8, orientation), tw, th, arrival);
        ASSERT_TRUE(banded) << banded.error();
        EXPECT_EQ(*banded, *png) << testing::orientation_name(orientation) << " in bands";
      }
    }
  }
}

TEST(ScreenshotEncoder, FailsWithTheArrivalsFailureOrWhenNoRowsCome) {
  const RgbaImage source = testing::noise_image(64, 48, 2);
  ScreenshotEncoder encoder;
  int calls = 0;
  const RowArrival lost_band = [&]() -> std::expected<std::uint32_t, std::string> {
    if (++calls == 1) return 16;
    return std::unexpected("the band was lost");
  };
  EXPECT_EQ(encoder.encode(rows_of(source), 32, 24, lost_band).error(), "the band was lost");
  const RowArrival stuck = []() -> std::expected<std::uint32_t, std::string> { return 0; };
  EXPECT_EQ(encoder.encode(rows_of(source), 32, 24, stuck).error(), "the capture's rows came out of order");
}

TEST(ScreenshotEncoder, RefusesAnEmptyTarget) {
  const RgbaImage source = testing::noise_image(4, 4, 1);
  ScreenshotEncoder encoder;
  EXPECT_EQ(encoder.encode(rows_of(source), 0, 4).error(), "the image has no pixels");
}

}  // namespace
}  // namespace zelvan

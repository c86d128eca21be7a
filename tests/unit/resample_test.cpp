#include "image/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "support/pixel_rows.h"
#include "support/reference_resample.h"

namespace zelvan {
namespace {

using testing::noise_image;
using testing::rows_in_order;
using testing::rows_view;
using testing::without_alpha;

std::string kernel_name(Kernel kernel) { return kernel == Kernel::avx2 ? "avx2" : "portable"; }

TEST(ResampleTent, MatchesTheDirectTranscriptionBitForBitInEveryLayoutAndKernel) {
  struct Case {
    std::uint32_t w, h, tw, th;
  };
  struct Layout {
    PixelOrder order;
    std::size_t padding;
  };
  for (const Case& c :
       {Case{7, 5, 3, 2}, Case{1, 9, 1, 4}, Case{9, 1, 4, 1}, Case{1, 1, 1, 1}, Case{5, 7, 5, 3},
        Case{7, 5, 2, 5}, Case{100, 3, 1, 1}, Case{3, 2, 7, 5}, Case{13, 11, 6, 5},
        Case{301, 203, 140, 91}, Case{301, 203, 141, 90}, Case{64, 64, 63, 63},
        Case{1000, 20, 37, 3}, Case{2, 200, 1, 3}}) {
    const RgbaImage source = noise_image(c.w, c.h, c.w * 131 + c.tw);
    const auto expected = without_alpha(testing::reference_resample(source, c.tw, c.th));
    for (const Layout& layout : {Layout{PixelOrder::rgbx, 0}, Layout{PixelOrder::bgrx, 0},
                                 Layout{PixelOrder::bgrx, 12}, Layout{PixelOrder::rgbx, 3}}) {
      const auto bytes = rows_in_order(source, layout.order, layout.padding);
      for (Kernel kernel : available_kernels()) {
        const RgbImage fast = resample_tent(
            rows_view(bytes, c.w, c.h, layout.order, layout.padding), c.tw, c.th, kernel);
        ASSERT_EQ(fast.width, c.tw);
        ASSERT_EQ(fast.height, c.th);
        EXPECT_EQ(fast.pixels, expected)
            << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th << " padding "
            << layout.padding << " " << kernel_name(kernel);
      }
    }
  }
}

// A turned or mirrored capture is read where it lies: the same bits as turning it first and
// resampling the turned picture, in one band or in uneven ones. Odd sizes, tiles of the turned
// rows cut short, the same size (the picture only turned), and a picture large enough that a
// band copies its rows out upright in several runs.
TEST(ResampleTent, ReadsTurnedRowsAsTheTurnedPictureBitForBit) {
  struct Case {
    std::uint32_t w, h, tw, th;  // the rows' size, the target's
  };
  for (const Case& c : {Case{7, 5, 3, 2}, Case{5, 7, 5, 7}, Case{1, 9, 4, 1}, Case{9, 1, 1, 4},
                        Case{1, 1, 1, 1}, Case{13, 11, 5, 6}, Case{17, 19, 8, 9}, Case{3, 2, 7, 5},
                        Case{203, 301, 140, 91}, Case{30, 17, 9, 9}, Case{1000, 401, 151, 333}}) {
    const RgbaImage source = noise_image(c.w, c.h, c.w * 7 + c.th);
    const auto bytes = rows_in_order(source, PixelOrder::bgrx, 12);
    for (Orientation orientation : testing::kOrientations) {
      const RgbaImage picture = testing::turned(source, orientation);
      const auto expected = without_alpha(testing::reference_resample(picture, c.tw, c.th));
      const PixelRows rows = rows_view(bytes, c.w, c.h, PixelOrder::bgrx, 12, orientation);
      ASSERT_EQ((std::pair{rows.picture_width(), rows.picture_height()}),
                (std::pair{picture.width, picture.height}));
      for (Kernel kernel : available_kernels()) {
        EXPECT_EQ(resample_tent(rows, c.tw, c.th, kernel).pixels, expected)
            << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th << " "
            << testing::orientation_name(orientation) << " " << kernel_name(kernel);
        const TentResampler resampler(picture.width, picture.height, c.tw, c.th, kernel);
        std::vector<std::uint8_t> banded(expected.size());
        const std::uint32_t cut = c.th / 3;
        resampler.resample_rows(rows, cut, c.th, banded.data() + std::size_t{cut} * c.tw * 3);
        resampler.resample_rows(rows, 0, cut, banded.data());
        EXPECT_EQ(banded, expected)
            << c.w << "x" << c.h << " in bands " << testing::orientation_name(orientation) << " "
            << kernel_name(kernel);
      }
    }
  }
}

TEST(ResampleTent, AveragesAndRoundsHalvesAwayFromZero) {
  // Two pixels into one: both weigh one half, and 15.5 becomes 16.
  const RgbaImage source{2, 1, {10, 0, 255, 1, 21, 1, 255, 2}};
  for (Kernel kernel : available_kernels()) {
    EXPECT_EQ(resample_tent(rows_of(source), 1, 1, kernel).pixels,
              (std::vector<std::uint8_t>{16, 1, 255}))
        << kernel_name(kernel);
  }
}

TEST(ResampleTent, KeepsAnImageOfTheSameSizeAndFlatAreas) {
  const RgbaImage source = noise_image(9, 6, 3);
  RgbaImage flat{40, 30, {}};
  for (int i = 0; i < 40 * 30; ++i) flat.pixels.insert(flat.pixels.end(), {200, 7, 0, 255});
  for (Kernel kernel : available_kernels()) {
    EXPECT_EQ(resample_tent(rows_of(source), 9, 6, kernel).pixels, without_alpha(source));
    const RgbImage small = resample_tent(rows_of(flat), 13, 7, kernel);
    for (std::size_t i = 0; i < small.pixels.size(); i += 3) {
      ASSERT_EQ(small.pixels[i], 200);
      ASSERT_EQ(small.pixels[i + 1], 7);
      ASSERT_EQ(small.pixels[i + 2], 0);
    }
  }
}

TEST(ResampleTent, BandsOfRowsMakeTheSameImageAsOnePass) {
  const RgbaImage source = noise_image(257, 181, 9);
  const auto bytes = rows_in_order(source, PixelOrder::bgrx, 4);
  const PixelRows rows = rows_view(bytes, 257, 181, PixelOrder::bgrx, 4);
  for (Kernel kernel : available_kernels()) {
    const TentResampler resampler(257, 181, 100, 71, kernel);
    std::vector<std::uint8_t> banded(100 * 71 * 3);
    // Out of order and uneven, as the threads may take them.
    for (const auto& [first, end] : {std::pair{40u, 70u}, std::pair{0u, 13u}, std::pair{70u, 71u},
                                     std::pair{14u, 40u}, std::pair{13u, 14u}}) {
      resampler.resample_rows(rows, first, end, banded.data() + first * 300);
    }
    EXPECT_EQ(banded, resample_tent(rows, 100, 71, kernel).pixels) << kernel_name(kernel);
  }
}

// Rows said to be ready must come out the same when every source row below the ones in is
// something else; the count never falls, and with every row in it is the whole image.
TEST(ResampleTent, RowsReadyReadOnlyTheSourceRowsThatAreIn) {
  struct Case {
    std::uint32_t h, th;
  };
  for (const Case& c : {Case{181, 71}, Case{71, 181}, Case{50, 50}, Case{1, 1}, Case{9, 1}, Case{1, 9}}) {
    const RgbaImage source = noise_image(5, c.h, c.h + c.th);
    const auto bytes = rows_in_order(source, PixelOrder::rgbx, 0);
    const TentResampler resampler(5, c.h, 3, c.th);
    const RgbImage whole = resample_tent(rows_view(bytes, 5, c.h, PixelOrder::rgbx, 0), 3, c.th);
    std::uint32_t previous = 0;
    for (std::uint32_t in = 0; in <= c.h; ++in) {
      const std::uint32_t ready = resampler.rows_ready(in);
      EXPECT_GE(ready, previous) << c.h << " -> " << c.th << ", " << in << " rows in";
      previous = ready;
      auto partial = bytes;
      std::fill(partial.begin() + in * 20, partial.end(), 0xA5);
      std::vector<std::uint8_t> out(std::size_t{ready} * 9);
      resampler.resample_rows(rows_view(partial, 5, c.h, PixelOrder::rgbx, 0), 0, ready, out.data());
      EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.pixels.begin()))
          << c.h << " -> " << c.th << ", " << in << " rows in";
    }
    EXPECT_EQ(resampler.rows_ready(c.h), c.th);
  }
}

}  // namespace
}  // namespace zelvan

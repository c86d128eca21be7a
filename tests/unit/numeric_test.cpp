#include "common/numeric.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zelvan {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Numeric, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(round_half_away_from_zero(0.5), 1.0);
  EXPECT_EQ(round_half_away_from_zero(-0.5), -1.0);
  EXPECT_EQ(round_half_away_from_zero(2.5), 3.0);
  EXPECT_EQ(round_half_away_from_zero(787.5), 788.0);
  // The largest double below one half must not be carried up by an added 0.5.
  EXPECT_EQ(round_half_away_from_zero(0.49999999999999994), 0.0);
  EXPECT_EQ(round_half_away_from_zero(-1.4), -1.0);
}

TEST(Numeric, SaturatingCastToSigned32) {
  struct Case {
    double in;
    std::int32_t out;
  };
  for (const Case& c :
       {Case{kNaN, 0}, Case{2.9, 2}, Case{-2.9, -2}, Case{-0.0, 0}, Case{2147483647.0, 2147483647},
        Case{2147483647.9, 2147483647}, Case{3e9, 2147483647}, Case{-2147483648.9, -2147483648},
        Case{-3e9, -2147483648}, Case{kInf, 2147483647}, Case{-kInf, -2147483648}}) {
    EXPECT_EQ(saturating_cast<std::int32_t>(c.in), c.out) << c.in;
  }
}

TEST(Numeric, SaturatingCastToUnsigned) {
  EXPECT_EQ(saturating_cast<std::uint32_t>(-0.7), 0u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(-5.0), 0u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(kNaN), 0u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(4294967295.5), 4294967295u);
  EXPECT_EQ(saturating_cast<std::uint32_t>(1e12), 4294967295u);
  constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(saturating_cast<std::uint64_t>(1e30), u64_max);
  // 2^64 is where the double of the maximum lands; it must not wrap to 0.
  EXPECT_EQ(saturating_cast<std::uint64_t>(18446744073709551616.0), u64_max);
  EXPECT_EQ(saturating_cast<std::uint64_t>(9223372036854775808.0), 9223372036854775808u);
  EXPECT_EQ(saturating_cast<std::int64_t>(9223372036854775808.0),
            std::numeric_limits<std::int64_t>::max());
}

TEST(Numeric, SaturatingRoundRoundsBeforeSaturating) {
  EXPECT_EQ(saturating_round<std::int32_t>(-1.5), -2);
  EXPECT_EQ(saturating_round<std::uint32_t>(4294967294.5), 4294967295u);
  EXPECT_EQ(saturating_round<std::uint32_t>(-0.5), 0u);
}

}  // namespace
}  // namespace zelvan

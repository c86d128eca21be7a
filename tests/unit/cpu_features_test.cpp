#include "image/cpu_features.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zelvan {
namespace {

// What an Intel Mac reports: the AVX2 flag is read by its name, and only a 1 counts.
TEST(CpuFeatures, AppleAvx2FlagByName) {
  const struct {
    const char* what;
    std::map<std::string, std::int64_t> flags;
    bool avx2;
  } cases[] = {
      {"an Intel Mac with AVX2", {{"hw.optional.avx2_0", 1}}, true},
      {"an Intel Mac without it", {{"hw.optional.avx2_0", 0}, {"hw.optional.avx1_0", 1}}, false},
      {"a system without the name (Apple silicon)", {{"hw.optional.arm64", 1}}, false},
      {"only a neighbouring flag", {{"hw.optional.avx512f", 1}}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    const bool avx2 = avx2_reported([&](const char* name) -> std::optional<std::int64_t> {
      asked.emplace_back(name);
      const auto found = c.flags.find(name);
      if (found == c.flags.end()) return std::nullopt;
      return found->second;
    });
    EXPECT_EQ(avx2, c.avx2) << c.what;
    EXPECT_EQ(asked, std::vector<std::string>{"hw.optional.avx2_0"}) << c.what;
  }
}

}  // namespace
}  // namespace zelvan

#include "native/kde/input_method_link.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zelvan::kde {
namespace {

TEST(InputMethodLink, AFrameIsTheLittleEndianLengthThenTheBytes) {
  EXPECT_EQ(commit_frame(""), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // "한" is three bytes of UTF-8.
  EXPECT_EQ(commit_frame("\xed\x95\x9c"), (std::vector<std::uint8_t>{3, 0, 0, 0, 0xed, 0x95, 0x9c}));
  const std::string long_text(0x10203, 'a');
  const auto frame = commit_frame(long_text);
  EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 4), (std::vector<std::uint8_t>{3, 2, 1, 0}));
  EXPECT_EQ(frame.size(), 4 + long_text.size());
}

TEST(InputMethodLink, WithoutAnInputMethodTheCommitFailsNamingTheSocketAndTheFix) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string restore = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/nonexistent-zelvan-runtime", 1);
  const auto committed = commit_through_input_method("x");
  ASSERT_FALSE(committed);
  EXPECT_NE(committed.error().find("/nonexistent-zelvan-runtime/zelvan-desktop-input-method"), std::string::npos);
  EXPECT_NE(committed.error().find("kde-session-setup.sh before-compositor"), std::string::npos);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(commit_through_input_method("x").error(), "XDG_RUNTIME_DIR is not set");
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

}  // namespace
}  // namespace zelvan::kde

#include "native/gnome/shell_windows.h"

#include <gtest/gtest.h>

namespace zelvan::gnome {
namespace {

using dbus::Value;

TEST(ShellWindows, ListRepliesBecomeWindowRecords) {
  const std::vector<Value> reply{Value::array(
      "(tssuiiiibb)",
      {Value::structure({Value::uint64(3), Value::string("Terminal"), Value::string("foot"), Value::uint32(42),
                         Value::int32(-5), Value::int32(10), Value::int32(640), Value::int32(-1), Value::boolean(true),
                         Value::boolean(false)}),
       Value::structure({Value::uint64(9), Value::string("Entry"), Value::string("org.zelvan.Entry"),
                         Value::uint32(0), Value::int32(0), Value::int32(0), Value::int32(800), Value::int32(600),
                         Value::boolean(false), Value::boolean(true)})})};
  auto windows = windows_of_reply(reply);
  ASSERT_TRUE(windows.has_value()) << windows.error();
  ASSERT_EQ(windows->size(), 2u);
  const WindowRecord first{"foot", "Terminal", 3, 42, {-5, 10, 640, 0}, true, false};
  const WindowRecord second{"org.zelvan.Entry", "Entry", 9, 0, {0, 0, 800, 600}, false, true};
  EXPECT_EQ((*windows)[0], first);
  EXPECT_EQ((*windows)[1], second);
  EXPECT_FALSE(windows_of_reply(std::vector{Value::array("(tssuiiiib)", {})}).has_value());
}

}  // namespace
}  // namespace zelvan::gnome

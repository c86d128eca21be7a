#include "native/gnome/monitor_layout.h"

#include <gtest/gtest.h>

namespace zelvan::gnome {
namespace {

using dbus::Value;

Value mode(const char* id, int width, int height, bool current) {
  std::vector<std::pair<std::string, Value>> props;
  if (current) props.emplace_back("is-current", Value::boolean(true));
  return Value::structure({Value::string(id), Value::int32(width), Value::int32(height), Value::real(60),
                           Value::real(1), Value::array("d", {Value::real(1)}), Value::options(std::move(props))});
}

Value spec(const char* connector) {
  return Value::structure({Value::string(connector), Value::string("v"), Value::string("p"), Value::string("s")});
}

Value monitor(const char* connector, std::vector<Value> modes) {
  return Value::structure({spec(connector), Value::array("(siiddada{sv})", std::move(modes)), Value::options({})});
}

Value logical(int x, int y, double scale, std::uint32_t transform, bool primary, const char* connector) {
  return Value::structure({Value::int32(x), Value::int32(y), Value::real(scale), Value::uint32(transform),
                           Value::boolean(primary), Value::array("(ssss)", {spec(connector)}), Value::options({})});
}

std::vector<Value> state(std::vector<Value> monitors, std::vector<Value> logicals, std::uint32_t layout_mode) {
  return {Value::uint32(7), Value::array("((ssss)a(siiddada{sv})a{sv})", std::move(monitors)),
          Value::array("(iiduba(ssss)a{sv})", std::move(logicals)),
          Value::options({{"layout-mode", Value::uint32(layout_mode)}})};
}

TEST(MonitorLayout, LogicalMonitorsWithScalesTurnsAndThePrimaryAsOrigin) {
  // A 2560x1600 panel at scale 2 in the logical layout (1280x800 points), right of it a
  // 1920x1080 monitor turned a quarter, primary; a third monitor shows nothing.
  const auto reply = state({monitor("eDP-1", {mode("a", 1920, 1200, false), mode("b", 2560, 1600, true)}),
                            monitor("DP-1", {mode("c", 1920, 1080, true)}), monitor("DP-2", {mode("d", 800, 600, false)})},
                           {logical(0, 0, 2.0, 0, false, "eDP-1"), logical(1280, 0, 1.0, 1, true, "DP-1"),
                            logical(3000, 0, 1.0, 0, false, "DP-2")},
                           1);
  auto monitors = monitors_of_state(reply);
  ASSERT_TRUE(monitors.has_value()) << monitors.error();
  EXPECT_EQ(*monitors, (std::vector<Monitor>{{"eDP-1", {0, 0, 1280, 800}, 2560, 1600, false},
                                             {"DP-1", {1280, 0, 1080, 1920}, 1080, 1920, true}}));
  const auto displays = displays_of(*monitors);
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0].bounds, (Rect{-1280, 0, 1280, 800}));
  EXPECT_EQ(displays[0].scale_factor, 2.0f);
  EXPECT_EQ(displays[0].physical_width, 2560u);
  EXPECT_FALSE(displays[0].is_primary);
  EXPECT_EQ(displays[1].bounds, (Rect{0, 0, 1080, 1920}));
  EXPECT_TRUE(displays[1].is_primary);
  EXPECT_EQ(displays[1].name, "DP-1");
  EXPECT_EQ(displays[1].index, 1u);
  EXPECT_EQ(monitor_at(displays, {-1, 799}), 0u);
  EXPECT_EQ(monitor_at(displays, {0, 0}), 1u);
  EXPECT_EQ(monitor_at(displays, {1080, 0}), std::nullopt);
  EXPECT_EQ(monitor_at(displays, {-1, 800}), std::nullopt);
}

TEST(MonitorLayout, ThePhysicalLayoutCountsDevicePixels) {
  const auto reply = state({monitor("Meta-0", {mode("m", 2560, 1600, true)})}, {logical(0, 0, 2.0, 0, true, "Meta-0")}, 2);
  auto monitors = monitors_of_state(reply);
  ASSERT_TRUE(monitors.has_value()) << monitors.error();
  ASSERT_EQ(monitors->size(), 1u);
  EXPECT_EQ((*monitors)[0].bounds, (Rect{0, 0, 2560, 1600}));
  EXPECT_EQ(displays_of(*monitors)[0].scale_factor, 1.0f);
}

TEST(MonitorLayout, RepliesOfAnotherShapeAreRefused) {
  auto reply = state({}, {}, 1);
  reply[2] = Value::array("(iiduba(ssss))", {});
  EXPECT_FALSE(monitors_of_state(reply).has_value());
  EXPECT_FALSE(monitors_of_state(std::span(reply).first(3)).has_value());
}

}  // namespace
}  // namespace zelvan::gnome

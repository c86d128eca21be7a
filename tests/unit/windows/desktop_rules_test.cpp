// Monitors to displays, the window filter, and the integrity rule.
#include <gtest/gtest.h>

#include "native/windows/integrity.h"
#include "native/windows/monitor_layout.h"
#include "native/windows/window_filter.h"

namespace zelvan::windows {
namespace {

TEST(WindowsMonitorLayout, PhysicalPixelsWithTheScaleOfTheMonitorsDpi) {
  const std::vector<DisplayInfo> displays = layout_displays({
      {"Generic PnP Monitor", {0, 0, 2880, 1800}, 144, true},
      {"", {-1920, -200, 1920, 1080}, 96, false},
  });
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[0], (DisplayInfo{"Generic PnP Monitor", 0, {0, 0, 2880, 1800}, 2880, 1800, 1.5f, true}));
  EXPECT_EQ(displays[1], (DisplayInfo{"Unknown Monitor 1", 1, {-1920, -200, 1920, 1080}, 1920, 1080, 1.0f, false}));
}

TEST(WindowsMonitorLayout, AtMostTheDisplayLimit) {
  const std::vector<MonitorFacts> monitors(kMaxDisplays + 1, MonitorFacts{"m", {0, 0, 800, 600}, 96, false});
  EXPECT_EQ(layout_displays(monitors).size(), kMaxDisplays);
}

TEST(WindowsWindowFilter, ApplicationWindowsAsTheTaskbarChoosesThem) {
  constexpr std::uint32_t tool = 0x80, app = 0x40000;
  struct Case {
    const char* name;
    WindowTraits traits;
    bool listed;
  };
  const Case cases[] = {
      {"visible and unowned", {true, false, 0, false}, true},
      {"hidden", {false, false, 0, false}, false},
      {"owned (a dialog, a palette)", {true, true, 0, false}, false},
      {"owned but marked as an app window", {true, true, app, false}, true},
      {"a tool window", {true, false, tool, false}, false},
      {"cloaked (another virtual desktop)", {true, false, 0, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_application_window(c.traits), c.listed);
  }
}

TEST(WindowsWindowFilter, ApplicationNameIsTheImageFileName) {
  EXPECT_EQ(image_file_name("C:\\Windows\\System32\\notepad.exe"), "notepad.exe");
  EXPECT_EQ(image_file_name("Z:/opt/probe/zelvan-probe.exe"), "zelvan-probe.exe");
  EXPECT_EQ(image_file_name("plain.exe"), "plain.exe");
  EXPECT_EQ(image_file_name(""), "");
}

TEST(WindowsIntegrity, InputToAHigherLevelIsBlockedAndSaysWhy) {
  constexpr IntegrityLevel low = 0x1000, medium = 0x2000, medium_plus = 0x2100, high = 0x3000, system = 0x4000;
  EXPECT_EQ(input_blocked(medium, {"notepad.exe", medium}), std::nullopt);
  EXPECT_EQ(input_blocked(high, {"regedit.exe", high}), std::nullopt);
  EXPECT_EQ(input_blocked(medium, {"low.exe", low}), std::nullopt);
  // Unknown: the server cannot tell, and claims nothing.
  EXPECT_EQ(input_blocked(medium, {"secret.exe", std::nullopt}), std::nullopt);
  EXPECT_EQ(input_blocked(medium, {"regedit.exe", high}),
            "Windows blocks input from this server to regedit.exe, which runs at High integrity, above the "
            "server's Medium (an elevated program or a system prompt): start the assistant application as "
            "administrator to control it, or close it");
  const auto plus = input_blocked(medium, {"", medium_plus});
  ASSERT_TRUE(plus.has_value());
  EXPECT_NE(plus->find("to a program, which runs at Medium integrity, above the server's Medium"), std::string::npos);
  EXPECT_TRUE(input_blocked(high, {"winlogon.exe", system}).has_value());
}

}  // namespace
}  // namespace zelvan::windows

#include <gtest/gtest.h>

#include "support/session.h"

namespace zelvan {
namespace {

constexpr const char* kScreenGuide =
    "시스템 설정 > 개인정보 보호 및 보안 > 화면 및 시스템 오디오 기록에서 Zelvan 를 켜 주세요 (켠 뒤 Zelvan 를 다시 시작).";
constexpr const char* kAccessGuide = "시스템 설정 > 개인정보 보호 및 보안 > 손쉬운 사용에서 Zelvan 를 켜 주세요.";
constexpr const char* kUrls =
    R"("settings_urls":{"accessibility":"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility","screen_recording":"x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"})";

std::string report(bool accessibility, std::string guide, bool requested, bool screen_recording) {
  return std::string("{\"accessibility\":") + (accessibility ? "true" : "false") + ",\"guide\":[" + guide +
         "],\"os\":\"macos\",\"requested\":" + (requested ? "true" : "false") +
         ",\"screen_recording\":" + (screen_recording ? "true" : "false") + "," + kUrls + "}";
}

std::string quoted(const char* s) { return std::string("\"") + s + "\""; }

TEST(PermissionsTool, ReportsEachStateWithItsGuidance) {
  EXPECT_EQ(std::string(kScreenGuide).size(), 156u);
  EXPECT_EQ(std::string(kAccessGuide).size(), 100u);
  const struct {
    bool screen_recording, accessibility;
    std::string guide;
  } cases[] = {
      {true, true, ""},
      {false, true, quoted(kScreenGuide)},
      {true, false, quoted(kAccessGuide)},
      {false, false, quoted(kScreenGuide) + "," + quoted(kAccessGuide)},
  };
  for (const auto& c : cases) {
    for (bool request : {false, true}) {
      testing::Session s;
      s.desktop.screen_recording = c.screen_recording;
      s.desktop.accessibility = c.accessibility;
      const auto outcome = s.call_tool_text("permissions", request ? R"({"request":true})" : "{}");
      EXPECT_FALSE(outcome.is_error);
      // The requests return false here, so a missing permission stays missing after a request.
      EXPECT_EQ(outcome.text, report(c.accessibility, c.guide, request, c.screen_recording));
      std::vector<std::string> expected_requests;
      if (request && !c.screen_recording) expected_requests.push_back("screen_recording");
      if (request && !c.accessibility) expected_requests.push_back("accessibility");
      EXPECT_EQ(s.desktop.requests, expected_requests);
    }
  }
}

TEST(PermissionsTool, ReportsWhatARequestReturned) {
  testing::Session s;
  s.desktop.screen_recording = false;
  s.desktop.accessibility = false;
  s.desktop.accessibility_request_result = true;
  EXPECT_EQ(s.call_tool_text("permissions", R"({"request":true})").text, report(true, quoted(kScreenGuide), true, false));
}

TEST(PermissionsTool, ADesktopThatNoSettingCanHelpSaysWhatItLacksInTheGuide) {
  const struct {
    bool screen_recording, accessibility;
    std::string screen_shortfall, access_shortfall, guide;
  } cases[] = {
      {false, false, "no capture protocol", "no input protocol",
       R"("no capture protocol","no input protocol")"},
      {false, true, "no capture protocol", "no input protocol", R"("no capture protocol")"},
      {false, false, "", "no input protocol", quoted(kScreenGuide) + R"(,"no input protocol")"},
      {true, true, "unused", "unused", ""},
  };
  for (const auto& c : cases) {
    testing::Session s;
    s.desktop.screen_recording = c.screen_recording;
    s.desktop.accessibility = c.accessibility;
    s.desktop.screen_recording_shortfall = c.screen_shortfall;
    s.desktop.accessibility_shortfall = c.access_shortfall;
    EXPECT_EQ(s.call_tool_text("permissions", "{}").text,
              report(c.accessibility, c.guide, false, c.screen_recording));
  }
}

// A Linux desktop has no settings page for either permission: the links are empty, the
// report keeps its shape.
TEST(PermissionsTool, ALinuxDesktopLinksToNoSettings) {
  const struct {
    bool granted;
    std::string text;
  } cases[] = {
      {true,
       R"({"accessibility":true,"guide":[],"os":"linux","requested":true,"screen_recording":true,)"
       R"("settings_urls":{"accessibility":"","screen_recording":""}})"},
      {false,
       R"({"accessibility":false,"guide":["no capture protocol","no input protocol"],"os":"linux",)"
       R"("requested":true,"screen_recording":false,"settings_urls":{"accessibility":"","screen_recording":""}})"},
  };
  for (const auto& c : cases) {
    testing::Session s;
    s.desktop.system = testing::FakeDesktop::System::linux_desktop;
    s.desktop.screen_recording = s.desktop.accessibility = c.granted;
    s.desktop.screen_recording_shortfall = "no capture protocol";
    s.desktop.accessibility_shortfall = "no input protocol";
    EXPECT_EQ(s.call_tool_text("permissions", R"({"request":true})").text, c.text);
  }
}

TEST(PermissionsTool, OnlyTheLiteralTrueRequests) {
  for (const char* args : {R"({"request":"true"})", R"({"request":1})", "null", "[true]"}) {
    testing::Session s;
    s.desktop.screen_recording = false;
    EXPECT_EQ(s.call_tool_text("permissions", args).text, report(true, quoted(kScreenGuide), false, false)) << args;
    EXPECT_TRUE(s.desktop.requests.empty()) << args;
  }
}

// A grant given while the process runs applies only after a restart: the report keeps it
// missing, says so instead of sending the user to grant it again, and asks for nothing.
TEST(PermissionsTool, AGrantPendingARestartIsSaidPlainly) {
  constexpr const char* kRestartGuide =
      "화면 및 시스템 오디오 기록 권한은 켜졌지만 macOS 는 다시 시작한 프로세스에만 적용합니다. "
      "Zelvan 를 종료했다가 다시 실행해 주세요.";
  const struct {
    bool screen_recording, needs_restart, request;
    std::string guide;
    std::vector<std::string> requests;
  } cases[] = {
      {false, true, false, quoted(kRestartGuide), {}},
      {false, true, true, quoted(kRestartGuide), {}},
      {false, false, true, quoted(kScreenGuide), {"screen_recording"}},
      // A usable grant is just granted, whatever the back end says of a restart.
      {true, true, true, "", {}},
  };
  for (const auto& c : cases) {
    testing::Session s;
    s.desktop.screen_recording = c.screen_recording;
    s.desktop.screen_recording_needs_restart = c.needs_restart;
    const auto outcome = s.call_tool_text("permissions", c.request ? R"({"request":true})" : "{}");
    EXPECT_FALSE(outcome.is_error);
    EXPECT_EQ(outcome.text, report(true, c.guide, c.request, c.screen_recording)) << c.guide;
    EXPECT_EQ(s.desktop.requests, c.requests) << c.guide;
  }
}

TEST(PermissionsTool, WholeReplyWithBothMissing) {
  testing::Session s;
  s.desktop.screen_recording = false;
  s.desktop.accessibility = false;
  EXPECT_EQ(s.call("permissions"),
            R"({"content":[{"text":"{\"accessibility\":false,\"guide\":[\")" + std::string(kScreenGuide) +
                R"(\",\")" + kAccessGuide +
                R"(\"],\"os\":\"macos\",\"requested\":false,\"screen_recording\":false,\"settings_urls\":{\"accessibility\":\"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility\",\"screen_recording\":\"x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture\"}}","type":"text"}]})");
}

}  // namespace
}  // namespace zelvan

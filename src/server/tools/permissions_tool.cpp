#include "server/tools/permissions_tool.h"

#include "main/json/json_writer.h"
#include "native/permissions.h"
#include "server/arguments.h"

namespace zelvan {
namespace {

constexpr const char* kScreenRecordingGuide =
    "시스템 설정 > 개인정보 보호 및 보안 > 화면 및 시스템 오디오 기록에서 Zelvan 를 켜 주세요 (켠 뒤 Zelvan 를 다시 시작).";
constexpr const char* kAccessibilityGuide = "시스템 설정 > 개인정보 보호 및 보안 > 손쉬운 사용에서 Zelvan 를 켜 주세요.";

}  // namespace

ToolOutcome permissions_tool(ServerState& state, const JsonValue& arguments) {
  const bool request = flag(arguments, "request");
  Desktop& desktop = state.desktop;
  // Both checks on every call, in this order; a request only for what is missing.
  bool screen_recording = desktop.screen_recording_granted();
  bool accessibility = desktop.accessibility_granted();
  if (request) {
    if (!screen_recording) screen_recording = desktop.request_screen_recording();
    if (!accessibility) accessibility = desktop.request_accessibility();
  }

  JsonValue::Array guide;
  if (!screen_recording) guide.emplace_back(kScreenRecordingGuide);
  if (!accessibility) guide.emplace_back(kAccessibilityGuide);

  const JsonValue report = JsonValue::object({
      {"os", desktop.os_name()},
      {"screen_recording", screen_recording},
      {"accessibility", accessibility},
      {"requested", request},
      {"settings_urls",
       JsonValue::object({{"screen_recording", std::string(settings_url(Permission::screen_recording))},
                          {"accessibility", std::string(settings_url(Permission::accessibility))}})},
      {"guide", JsonValue(std::move(guide))},
  });
  return text_result(to_json(report));
}

}  // namespace zelvan

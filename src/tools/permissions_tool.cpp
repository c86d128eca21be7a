#include "tools/permissions_tool.h"

#include "json/json_writer.h"
#include "native/permissions.h"
#include "tools/arguments.h"

namespace zelvan {
namespace {

constexpr const char* kScreenRecordingGuide =
    "시스템 설정 > 개인정보 보호 및 보안 > 화면 및 시스템 오디오 기록에서 Zelvan 를 켜 주세요 (켠 뒤 Zelvan 를 다시 시작).";
constexpr const char* kScreenRecordingRestartGuide =
    "화면 및 시스템 오디오 기록 권한은 켜졌지만 macOS 는 다시 시작한 프로세스에만 적용합니다. Zelvan 를 종료했다가 다시 실행해 주세요.";
constexpr const char* kAccessibilityGuide = "시스템 설정 > 개인정보 보호 및 보안 > 손쉬운 사용에서 Zelvan 를 켜 주세요.";

}  // namespace

ToolOutcome permissions_tool(ServerState& state, const JsonValue& arguments) {
  const bool request = flag(arguments, "request");
  Desktop& desktop = state.desktop;
  // Both checks on every call, in this order; a request only for what is missing.
  bool screen_recording = desktop.screen_recording_granted();
  bool accessibility = desktop.accessibility_granted();
  // A grant this process cannot use yet stays reported as missing; a request cannot help it.
  const bool restart_needed = !screen_recording && desktop.screen_recording_pending_restart();
  if (request) {
    if (!screen_recording && !restart_needed) screen_recording = desktop.request_screen_recording();
    if (!accessibility) accessibility = desktop.request_accessibility();
  }

  // The settings guide, unless the desktop knows that no setting would help.
  JsonValue::Array guide;
  auto add_guide = [&](Permission permission, const char* settings_guide) {
    std::string shortfall = desktop.permission_shortfall(permission);
    guide.emplace_back(shortfall.empty() ? std::string(settings_guide) : std::move(shortfall));
  };
  if (!screen_recording) {
    add_guide(Permission::screen_recording, restart_needed ? kScreenRecordingRestartGuide : kScreenRecordingGuide);
  }
  if (!accessibility) add_guide(Permission::accessibility, kAccessibilityGuide);

  const JsonValue report = JsonValue::object({
      {"os", desktop.os_name()},
      {"screen_recording", screen_recording},
      {"accessibility", accessibility},
      {"requested", request},
      {"settings_urls",
       JsonValue::object({{"screen_recording", desktop.settings_url(Permission::screen_recording)},
                          {"accessibility", desktop.settings_url(Permission::accessibility)}})},
      {"guide", JsonValue(std::move(guide))},
  });
  return text_result(to_json(report));
}

}  // namespace zelvan

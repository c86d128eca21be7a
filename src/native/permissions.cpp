#include "native/permissions.h"

namespace zelvan {

std::string input_permission_text(std::string_view detail) {
  std::string text =
      "입력 제어 권한이 없습니다(손쉬운 사용). permissions 도구를 request=true 로 불러 사용자에게 "
      "시스템 설정 > 개인정보 보호 및 보안 > 손쉬운 사용에서 Zelvan 를 켜도록 안내하세요. (";
  text += detail;
  text += ')';
  return text;
}

std::string input_failure_text(std::string_view detail) {
  std::string text = "simulating input failed: (";
  text += detail;
  text += ')';
  return text;
}

}  // namespace zelvan

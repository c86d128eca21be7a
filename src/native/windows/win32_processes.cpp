#include "native/windows/win32_processes.h"

#include <iterator>
#include <memory>
#include <vector>

#include "native/windows/win32_text.h"
#include "native/windows/window_filter.h"

namespace zelvan::windows {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle open_process(DWORD pid) { return Handle(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)); }

std::optional<IntegrityLevel> token_integrity(HANDLE process) {
  HANDLE raw_token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &raw_token)) return std::nullopt;
  const Handle token(raw_token);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<std::uint8_t> buffer(size);
  if (!GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.data(), size, &size)) return std::nullopt;
  const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
  const PSID sid = label->Label.Sid;
  const UCHAR count = *GetSidSubAuthorityCount(sid);
  if (count == 0) return std::nullopt;
  return static_cast<IntegrityLevel>(*GetSidSubAuthority(sid, count - 1));
}

}  // namespace

std::string process_image_name(DWORD pid) {
  const Handle process = open_process(pid);
  if (!process) return {};
  wchar_t path[MAX_PATH * 4];
  DWORD length = static_cast<DWORD>(std::size(path));
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &length)) return {};
  return image_file_name(utf8_from_wide(std::wstring_view(path, length)));
}

std::optional<IntegrityLevel> process_integrity(DWORD pid) {
  const Handle process = open_process(pid);
  if (!process) return std::nullopt;
  return token_integrity(process.get());
}

IntegrityLevel own_integrity() {
  // Medium, what an unelevated program of a signed-in user runs at, should the token not answer.
  static const IntegrityLevel level = token_integrity(GetCurrentProcess()).value_or(0x2000);
  return level;
}

InputTarget input_target(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == 0) return {};
  return {process_image_name(pid), process_integrity(pid)};
}

std::optional<std::string> blocked_input(HWND window) {
  if (window == nullptr) return std::nullopt;
  return input_blocked(own_integrity(), input_target(window));
}

}  // namespace zelvan::windows

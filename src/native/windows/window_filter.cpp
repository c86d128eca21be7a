#include "native/windows/window_filter.h"

namespace zelvan::windows {
namespace {

constexpr std::uint32_t kToolWindow = 0x00000080;  // WS_EX_TOOLWINDOW
constexpr std::uint32_t kAppWindow = 0x00040000;   // WS_EX_APPWINDOW

}  // namespace

bool is_application_window(const WindowTraits& traits) {
  if (!traits.visible || traits.cloaked) return false;
  if ((traits.ex_style & kToolWindow) != 0) return false;
  return !traits.owned || (traits.ex_style & kAppWindow) != 0;
}

std::string image_file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace zelvan::windows

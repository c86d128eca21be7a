#include "tools/window_tools.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/case_mapping.h"
#include "common/numeric.h"
#include "common/unicode.h"
#include "json/json_writer.h"
#include "tools/arguments.h"
#include "tools/screen_recording_refusal.h"

namespace zelvan {
namespace {

JsonValue window_json(const WindowRecord& window) {
  return JsonValue::object({
      {"app", window.app},
      {"focused", window.focused},
      {"height", window.bounds.height},
      {"id", window.id},
      {"minimized", window.minimized},
      {"pid", window.pid},
      {"title", window.title},
      {"width", window.bounds.width},
      {"x", window.bounds.x},
      {"y", window.bounds.y},
  });
}

const WindowRecord* window_with_id(const std::vector<WindowRecord>& windows, std::uint32_t id) {
  for (const WindowRecord& window : windows) {
    if (window.id == id) return &window;
  }
  return nullptr;
}

// An exact match anywhere beats an earlier partial one; within a window the title is tried
// before the application name.
const WindowRecord* window_matching(const std::vector<WindowRecord>& windows,
                                    const std::string& needle) {
  struct LowerNames {
    std::string title, app;
  };
  std::vector<LowerNames> names;
  names.reserve(windows.size());
  for (const WindowRecord& window : windows) {
    names.push_back({to_lower_case(window.title), to_lower_case(window.app)});
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (names[i].title == needle || names[i].app == needle) return &windows[i];
  }
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (names[i].title.contains(needle) || names[i].app.contains(needle)) return &windows[i];
  }
  return nullptr;
}

// Without Screen Recording the system withholds other applications' window titles, and with
// them every window from the list: an empty list would pass for "no windows".
std::expected<std::vector<WindowRecord>, std::string> readable_windows(Desktop& desktop) {
  auto windows = desktop.enumerate_windows();
  if (!windows) return windows;
  if (!desktop.screen_recording_granted()) {
    return std::unexpected(
        screen_recording_refusal("창 목록을 읽으려면 화면 기록 권한이 필요합니다(없으면 다른 앱의 창이 보이지 않습니다)."));
  }
  return windows;
}

ToolOutcome bring_to_front(Desktop& desktop, const WindowRecord& window) {
  if (auto brought = desktop.bring_app_to_front(window); !brought) {
    return std::unexpected(std::move(brought.error()));
  }
  return text_result("focused window " + std::to_string(window.id) + " (" + window.app +
                     " \u2014 " + window.title + ")");
}

}  // namespace

ToolOutcome list_windows_tool(ServerState& state, const JsonValue&) {
  auto windows = readable_windows(state.desktop);
  if (!windows) return std::unexpected(std::move(windows.error()));
  JsonValue::Array list;
  list.reserve(windows->size());
  for (const WindowRecord& window : *windows) list.push_back(window_json(window));
  return text_result(to_json(JsonValue::object({{"windows", JsonValue(std::move(list))}})));
}

ToolOutcome focus_window_tool(ServerState& state, const JsonValue& arguments) {
  auto windows = readable_windows(state.desktop);
  if (!windows) return std::unexpected(std::move(windows.error()));

  if (const std::optional<double> id_argument = optional_number(arguments, "id")) {
    const auto id = saturating_cast<std::uint32_t>(*id_argument);
    const WindowRecord* target = window_with_id(*windows, id);
    if (!target) return std::unexpected("no window with id " + std::to_string(id));
    return bring_to_front(state.desktop, *target);
  }

  const std::optional<std::string> title = optional_string(arguments, "title");
  const std::string needle = title ? to_lower_case(trim_unicode_white_space(*title)) : "";
  if (needle.empty()) return std::unexpected("give `id` or `title`");
  const WindowRecord* target = window_matching(*windows, needle);
  if (!target) return std::unexpected("no window matching " + needle);
  return bring_to_front(state.desktop, *target);
}

}  // namespace zelvan

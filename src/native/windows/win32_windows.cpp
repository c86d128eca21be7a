#include "native/windows/win32_windows.h"

#include <dwmapi.h>

#include <map>
#include <string>

#include "native/window_rules.h"
#include "native/windows/win32_displays.h"
#include "native/windows/win32_processes.h"
#include "native/windows/win32_text.h"
#include "native/windows/window_filter.h"

namespace zelvan::windows {
namespace {

RectD rect_d(const RECT& r) {
  return {static_cast<double>(r.left), static_cast<double>(r.top), static_cast<double>(r.right - r.left),
          static_cast<double>(r.bottom - r.top)};
}

// DWM's cloaking: a window on another virtual desktop, or of a suspended app, is "visible"
// but not shown. Systems without DWM (and Wine) cloak nothing.
bool is_cloaked(HWND window) {
  DWORD cloaked = 0;
  return DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked) == S_OK && cloaked != 0;
}

WindowTraits traits_of(HWND window) {
  return {IsWindowVisible(window) != FALSE, GetWindow(window, GW_OWNER) != nullptr,
          static_cast<std::uint32_t>(GetWindowLongPtrW(window, GWL_EXSTYLE)), is_cloaked(window)};
}

std::string title_of(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return utf8_from_wide(text);
}

// The frame as drawn (DWM's extended frame bounds, without the invisible resize borders), else
// the window rectangle. A minimised window's rectangle is a parking place far off screen: its
// restored place stands for it, which the placement gives relative to its monitor's work area.
RectD bounds_of(HWND window) {
  if (IsIconic(window)) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(window, &placement)) {
      RECT normal = placement.rcNormalPosition;
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      if (GetMonitorInfoW(MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &monitor)) {
        OffsetRect(&normal, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
      }
      return rect_d(normal);
    }
  }
  RECT frame{};
  if (DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame) == S_OK) return rect_d(frame);
  GetWindowRect(window, &frame);
  return rect_d(frame);
}

BOOL CALLBACK add_window(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// The window that stands for the foreground one in the list: a dialog's owner.
HWND foreground_top_level() {
  const HWND foreground = GetForegroundWindow();
  if (foreground == nullptr) return nullptr;
  const HWND root = GetAncestor(foreground, GA_ROOTOWNER);
  return root != nullptr ? root : foreground;
}

}  // namespace

HWND window_of_id(std::uint32_t id) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<std::int32_t>(id)));
}

std::uint32_t id_of_window(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

std::vector<WindowRecord> list_windows() {
  std::vector<HWND> handles;
  EnumWindows(add_window, reinterpret_cast<LPARAM>(&handles));
  std::map<DWORD, std::string> apps;  // each process asked once
  std::vector<WindowEntry> entries;
  for (HWND window : handles) {
    if (!is_application_window(traits_of(window))) continue;
    WindowEntry entry;
    entry.id = id_of_window(window);
    entry.title = title_of(window);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != 0) {
      entry.pid = pid;
      auto [app, added] = apps.try_emplace(pid);
      if (added) app->second = process_image_name(pid);
      entry.app = app->second;
    }
    entry.bounds = bounds_of(window);
    entry.on_screen = IsIconic(window) == FALSE;
    entries.push_back(std::move(entry));
  }
  WindowContext context;
  for (const MonitorFacts& monitor : read_monitors()) {
    context.active_displays.push_back(as_rect_d(monitor.bounds));
    if (monitor.primary) context.main_display = as_rect_d(monitor.bounds);
  }
  if (const HWND front = foreground_top_level()) context.frontmost_window = id_of_window(front);
  context.focus_scope = FocusScope::window;
  return build_window_records(entries, context);
}

bool activate_window(HWND window) {
  if (!IsWindow(window)) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  // Windows lets a process take the foreground only in some cases: among them, when it is
  // attached to the input of the thread that has it. Attached, it may also raise the window,
  // which SetForegroundWindow alone does not always do.
  const DWORD own_thread = GetCurrentThreadId();
  const HWND foreground = GetForegroundWindow();
  const DWORD foreground_thread = foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
  const bool attached = foreground_thread != 0 && foreground_thread != own_thread &&
                        AttachThreadInput(own_thread, foreground_thread, TRUE) != FALSE;
  BringWindowToTop(window);
  SetForegroundWindow(window);
  if (attached) AttachThreadInput(own_thread, foreground_thread, FALSE);
  return foreground_top_level() == window || GetForegroundWindow() == window;
}

}  // namespace zelvan::windows

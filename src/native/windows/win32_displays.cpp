#include "native/windows/win32_displays.h"

#include <windows.h>
#include <shellscalingapi.h>

#include "native/windows/win32_text.h"

namespace zelvan::windows {
namespace {

Rect rect_of(const RECT& r) {
  return {r.left, r.top, static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)};
}

// The device string of the monitor on `device` ("\\.\DISPLAY1"), e.g. "Generic PnP Monitor".
std::string monitor_name(const wchar_t* device) {
  DISPLAY_DEVICEW display{};
  display.cb = sizeof display;
  if (EnumDisplayDevicesW(device, 0, &display, 0) && display.DeviceString[0] != L'\0') {
    return utf8_from_wide(display.DeviceString);
  }
  return utf8_from_wide(device);
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  MonitorFacts facts;
  facts.name = monitor_name(info.szDevice);
  facts.bounds = rect_of(info.rcMonitor);
  facts.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  UINT dpi_x = 0, dpi_y = 0;
  if (GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) == S_OK) facts.dpi = dpi_x;
  reinterpret_cast<std::vector<MonitorFacts>*>(list)->push_back(std::move(facts));
  return TRUE;
}

}  // namespace

void become_dpi_aware() {
  // Looked up, not linked: older systems lack the v2 call, and the binary must still start.
  using SetContext = BOOL(WINAPI*)(HANDLE);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto set_context = user32 != nullptr
                               ? reinterpret_cast<SetContext>(
                                     reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                               : nullptr;
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
  if (set_context != nullptr && set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
  SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE);
}

std::vector<MonitorFacts> read_monitors() {
  std::vector<MonitorFacts> monitors;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

Rect virtual_desktop() {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
          static_cast<std::uint32_t>(GetSystemMetrics(SM_CXVIRTUALSCREEN)),
          static_cast<std::uint32_t>(GetSystemMetrics(SM_CYVIRTUALSCREEN))};
}

}  // namespace zelvan::windows

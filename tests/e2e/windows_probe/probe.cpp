// A test Win32 program: one window with a known title that logs, as JSON lines on stdout, every
// button, wheel, motion, key, WM_CHAR unit and focus change it receives. Reads commands on
// stdin: "state" reports the keys and buttons Windows holds down (GetAsyncKeyState),
// "foreground" makes the window the foreground one and "minimize" minimises it; each answers
// once the window's thread has handled what came before. End of input or "quit" ends it.
//
//   windows-probe --title TEXT [--geometry WxH+X+Y] [--pattern]
//
// --pattern fills the window's client area with the four coloured squares of probe_output.h.
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "probe_output.h"

namespace {

using probe_output::emit;
using probe_output::json_string;
using probe_output::kSquares;

constexpr UINT kCommand = WM_APP + 1;
constexpr WPARAM kState = 1;
constexpr WPARAM kForeground = 2;
constexpr WPARAM kQuit = 3;
constexpr WPARAM kMinimize = 4;

struct Options {
  std::string title = "zelvan probe";
  int width = 400, height = 300, x = 0, y = 0;
  bool pattern = false;
};

Options options;
HWND window;

std::wstring wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string flag(const char* name, bool value) { return std::string(",\"") + name + "\":" + (value ? "true" : "false"); }

// The modifiers as the thread's key state has them for the message being handled.
std::string modifiers() {
  const auto down = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
  return flag("shift", down(VK_SHIFT)) + flag("ctrl", down(VK_CONTROL)) + flag("alt", down(VK_MENU)) +
         flag("win", down(VK_LWIN) || down(VK_RWIN));
}

std::string buttons_of(WPARAM keys) {
  std::string out;
  const auto add = [&](WPARAM bit, const char* name) {
    if (keys & bit) out += std::string(out.empty() ? "" : ",") + "\"" + name + "\"";
  };
  add(MK_LBUTTON, "left");
  add(MK_RBUTTON, "right");
  add(MK_MBUTTON, "middle");
  return "[" + out + "]";
}

// Client coordinates of a mouse message, on the screen.
POINT screen_point(LPARAM lparam) {
  POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ClientToScreen(window, &at);
  return at;
}

void emit_button(const char* type, const char* button, LPARAM lparam) {
  const POINT at = screen_point(lparam);
  emit(std::string("{\"type\":\"") + type + "\",\"button\":\"" + button + "\",\"x\":" + std::to_string(at.x) +
       ",\"y\":" + std::to_string(at.y) + ",\"time\":" + std::to_string(GetMessageTime()) + "}");
}

void emit_key(const char* type, WPARAM vk, LPARAM lparam) {
  const bool extended = (lparam & (1 << 24)) != 0;
  emit(std::string("{\"type\":\"") + type + "\",\"vk\":" + std::to_string(vk) + flag("extended", extended) +
       modifiers() + "}");
}

void emit_state() {
  std::string keys;
  for (int vk = 1; vk < 255; ++vk) {
    if ((GetAsyncKeyState(vk) & 0x8000) != 0) keys += (keys.empty() ? "" : ",") + std::to_string(vk);
  }
  emit("{\"type\":\"state\",\"down\":[" + keys + "]}");
}

void emit_ready() {
  RECT frame{};
  GetWindowRect(window, &frame);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  emit("{\"type\":\"ready\",\"window\":" + std::to_string(reinterpret_cast<std::uintptr_t>(window)) +
       ",\"pid\":" + std::to_string(GetCurrentProcessId()) + ",\"title\":" + json_string(options.title) +
       ",\"frame\":[" + std::to_string(frame.left) + "," + std::to_string(frame.top) + "," +
       std::to_string(frame.right - frame.left) + "," + std::to_string(frame.bottom - frame.top) +
       "],\"client\":[" + std::to_string(origin.x) + "," + std::to_string(origin.y) + "],\"squares\":" +
       probe_output::squares_json() + "}");
}

void paint() {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (options.pattern) {
    for (const auto& square : kSquares) {
      const COLORREF colour = RGB((square.rgb >> 16) & 0xFF, (square.rgb >> 8) & 0xFF, square.rgb & 0xFF);
      const HBRUSH brush = CreateSolidBrush(colour);
      const RECT r{square.x, square.y, square.x + square.size, square.y + square.size};
      FillRect(dc, &r, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: paint(); return 0;
    case WM_LBUTTONDOWN: emit_button("button_down", "left", lparam); return 0;
    case WM_LBUTTONDBLCLK: emit_button("double_click", "left", lparam); return 0;
    case WM_LBUTTONUP: emit_button("button_up", "left", lparam); return 0;
    case WM_RBUTTONDOWN: emit_button("button_down", "right", lparam); return 0;
    case WM_RBUTTONDBLCLK: emit_button("double_click", "right", lparam); return 0;
    case WM_RBUTTONUP: emit_button("button_up", "right", lparam); return 0;
    case WM_MBUTTONDOWN: emit_button("button_down", "middle", lparam); return 0;
    case WM_MBUTTONUP: emit_button("button_up", "middle", lparam); return 0;
    case WM_MOUSEMOVE: {
      const POINT at = screen_point(lparam);
      emit("{\"type\":\"motion\",\"x\":" + std::to_string(at.x) + ",\"y\":" + std::to_string(at.y) +
           ",\"buttons\":" + buttons_of(wparam) + "}");
      return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      emit(std::string("{\"type\":\"wheel\",\"axis\":\"") + (message == WM_MOUSEWHEEL ? "vertical" : "horizontal") +
           "\",\"delta\":" + std::to_string(GET_WHEEL_DELTA_WPARAM(wparam)) + "}");
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: emit_key("key_down", wparam, lparam); return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP: emit_key("key_up", wparam, lparam); return 0;
    case WM_CHAR:
    case WM_SYSCHAR: emit("{\"type\":\"char\",\"unit\":" + std::to_string(wparam) + "}"); return 0;
    case WM_SETFOCUS: emit("{\"type\":\"focus_in\"}"); return 0;
    case WM_KILLFOCUS: emit("{\"type\":\"focus_out\"}"); return 0;
    case kCommand:
      if (wparam == kState) emit_state();
      if (wparam == kForeground) {
        SetForegroundWindow(hwnd);
        emit("{\"type\":\"foreground\",\"is\":" + std::string(GetForegroundWindow() == hwnd ? "true" : "false") + "}");
      }
      if (wparam == kMinimize) {
        ShowWindow(hwnd, SW_MINIMIZE);
        emit("{\"type\":\"minimized\",\"is\":" + std::string(IsIconic(hwnd) ? "true" : "false") + "}");
      }
      if (wparam == kQuit) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Commands arrive on a thread of their own and are handed to the window's thread.
void read_commands() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[256];
  DWORD n = 0;
  while (ReadFile(input, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    pending.append(buffer, n);
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string command = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      if (!command.empty() && command.back() == '\r') command.pop_back();
      if (command == "state") PostMessageW(window, kCommand, kState, 0);
      if (command == "foreground") PostMessageW(window, kCommand, kForeground, 0);
      if (command == "minimize") PostMessageW(window, kCommand, kMinimize, 0);
      if (command == "quit") {
        PostMessageW(window, kCommand, kQuit, 0);
        return;
      }
    }
  }
  PostMessageW(window, kCommand, kQuit, 0);
}

void parse(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--title" && i + 1 < argc) options.title = argv[++i];
    if (arg == "--geometry" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d+%d+%d", &options.width, &options.height, &options.x, &options.y);
    }
    if (arg == "--pattern") options.pattern = true;
  }
}

}  // namespace

int main(int argc, char** argv) {
  parse(argc, argv);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW type{};
  type.style = CS_DBLCLKS;
  type.lpfnWndProc = window_procedure;
  type.hInstance = instance;
  type.hCursor = LoadCursor(nullptr, IDC_ARROW);
  type.lpszClassName = L"ZelvanProbe";
  RegisterClassW(&type);
  window = CreateWindowExW(0, type.lpszClassName, wide(options.title).c_str(), WS_OVERLAPPEDWINDOW, options.x,
                           options.y, options.width, options.height, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetForegroundWindow(window);
  emit_ready();
  std::thread(read_commands).detach();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

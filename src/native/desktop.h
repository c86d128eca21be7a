// The desktop services the tools call, as one interface per process. Back ends: X11
// (src/native/x11), macOS (src/native/macos) and the in-memory fake of the unit tests.
// Every rule that can be stated without an operating system lives in the portable code
// beside this header; the back ends only translate.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelvan {

// One display as seen at enumeration time. Positions are global points with the origin at
// the top-left of the main display; sizes of `physical_*` are device pixels.
struct DisplayInfo {
  std::string name;
  std::uint64_t index = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  float scale_factor = 1.0f;
  bool is_primary = false;
  friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

// A capture: tightly packed rows of R,G,B,A bytes, top to bottom.
struct CapturedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// One top-level window as the window tools report it.
struct WindowRecord {
  std::string app;
  std::string title;
  std::uint32_t id = 0;
  std::uint32_t pid = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool minimized = false;
  bool focused = false;
  friend bool operator==(const WindowRecord&, const WindowRecord&) = default;
};

enum class MouseButton { left, right, middle };
enum class Direction { press, release, click };

enum class NamedKey {
  Control, Option, Shift, Command,
  CapsLock,
  Return, Tab, Escape, Space, Backspace, ForwardDelete,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Home, End, PageUp, PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  VolumeUp, VolumeDown, Mute,
};

// A key to press: a named key, or the key that produces a character in the current layout.
using InputKey = std::variant<NamedKey, char32_t>;

// How a pointer move is posted: plain, or as a drag with the button that is down.
enum class PointerMoveKind { moved, left_dragged, right_dragged };

// Bits of `InputBackend::pressed_buttons`.
inline constexpr unsigned kLeftButtonBit = 1u << 0;
inline constexpr unsigned kRightButtonBit = 1u << 1;
inline constexpr unsigned kMiddleButtonBit = 1u << 2;

struct PointerLocation {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Posts primitive events for the portable InputController, which owns every rule above
// them (click counting, modifier flags, held keys, text chunks). Each post returns false
// when the event could not be created; the controller turns that into the error text.
// `flags` is the macOS CGEventFlags word the controller keeps; back ends that have their
// own modifier state (X11) may ignore it.
class InputBackend {
 public:
  virtual ~InputBackend() = default;

  virtual PointerLocation pointer_location() = 0;
  virtual unsigned pressed_buttons() = 0;
  virtual double double_click_interval_seconds() = 0;
  // The macOS virtual key code that produces `c` in the current layout (0 when none does).
  virtual std::uint16_t key_code_for_character(char32_t c) = 0;

  virtual bool post_pointer_move(std::int32_t x, std::int32_t y, PointerMoveKind kind,
                                 std::uint64_t flags) = 0;
  virtual bool post_mouse_button(MouseButton button, bool down, std::int64_t click_state,
                                 PointerLocation at, std::uint64_t flags) = 0;
  // A line scroll: one wheel when `wheel2` is absent, two wheels otherwise.
  virtual bool post_scroll_lines(std::int32_t wheel1, std::optional<std::int32_t> wheel2,
                                 std::uint64_t flags) = 0;
  // `key_code` is the macOS virtual key code the controller chose for `key`.
  virtual bool post_key(const InputKey& key, std::uint16_t key_code, bool down,
                        std::uint64_t flags) = 0;
  // VolumeUp, VolumeDown or Mute; `data1` is the system-defined event's payload.
  virtual bool post_media_key(NamedKey key, bool down, std::int64_t data1) = 0;
  // One Unicode string event (UTF-16, surrogate pairs above U+FFFF), carrying no modifier.
  virtual bool post_unicode_string(const std::u16string& text) = 0;

  // Why the latest post failed, when the back end knows more than that the event could not be
  // created (a lost connection to the display server); empty otherwise.
  virtual std::string failure_detail() const { return {}; }
};

// The desktop of one process.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // "macos" or "linux": the permissions report's `os`.
  virtual std::string os_name() const = 0;

  // Displays and capture. `list_displays` fails with "cannot list displays: {}";
  // `active_display_ids` with the bare cause.
  virtual std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() = 0;
  virtual std::expected<std::vector<DisplayInfo>, std::string> list_displays() = 0;
  virtual std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) = 0;

  // Windows. Enumeration fails only where no window system can be reached at all.
  virtual std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() = 0;
  // Fails with "could not bring the app to the front".
  virtual std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) = 0;

  // Permissions: checks never prompt; requests may show the system's prompt.
  virtual bool screen_recording_granted() = 0;
  virtual bool accessibility_granted() = 0;
  virtual bool request_screen_recording() = 0;
  virtual bool request_accessibility() = 0;

  // A connection for posting input, or the whole error text of why none could be made.
  virtual std::expected<std::unique_ptr<InputBackend>, std::string> open_input() = 0;
};

}  // namespace zelvan

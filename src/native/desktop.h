// The desktop services the tools call, as one interface per process. Back ends: X11
// (src/native/x11), Wayland (src/native/wayland), macOS (src/native/macos), Windows
// (src/native/windows) and the in-memory fake of the unit tests.
// Every rule that can be stated without an operating system lives in the portable code
// beside this header; the back ends only translate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/geometry.h"
#include "common/orientation.h"
#include "common/pixel_order.h"
#include "native/permissions.h"

namespace zelvan {

// Every back end lists at most this many displays, so clients see one limit.
inline constexpr std::uint32_t kMaxDisplays = 16;

// One display as seen at enumeration time. Positions are global points with the origin at
// the top-left of the main display; sizes of `physical_*` are device pixels.
struct DisplayInfo {
  std::string name;
  std::uint64_t index = 0;
  Rect bounds;
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  float scale_factor = 1.0f;
  bool is_primary = false;
  friend bool operator==(const DisplayInfo&, const DisplayInfo&) = default;
};

// A capture: rows top to bottom, `row_bytes` apart (the last one perhaps without its
// padding), of four-byte pixels in `order`, read where the back end left them. `owner`
// keeps `bytes` alive; a back end reuses a buffer only once no capture it handed out holds it.
// `width` and `height` are the rows' own; the display shows them turned by `orientation`.
struct CapturedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t row_bytes = 0;
  PixelOrder order = PixelOrder::rgbx;
  std::span<const std::uint8_t> bytes;
  std::shared_ptr<const void> owner;
  // Set while the rows are still arriving: no row may be read before the first call; each
  // call waits for more and returns how many rows from the top hold the image (`height` after
  // the last call), or why the rest will not come. It is used up, or the capture dropped,
  // before the next call to the desktop.
  std::function<std::expected<std::uint32_t, std::string>()> more_rows;
  Orientation orientation = Orientation::upright;
};

// One top-level window as the window tools report it.
struct WindowRecord {
  std::string app;
  std::string title;
  std::uint32_t id = 0;
  std::uint32_t pid = 0;
  Rect bounds;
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
  Insert, PrintScreen,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  VolumeUp, VolumeDown, Mute,
};

// The first named key `matches` accepts, for searches from a system's own key back to its
// name. The enumeration above runs from Control to Mute without gaps.
template <typename Predicate>
std::optional<NamedKey> find_named_key(Predicate&& matches) {
  for (int i = 0; i <= static_cast<int>(NamedKey::Mute); ++i) {
    if (matches(static_cast<NamedKey>(i))) return static_cast<NamedKey>(i);
  }
  return std::nullopt;
}

// A key to press: a named key, or the key that produces a character in the current layout.
using InputKey = std::variant<NamedKey, char32_t>;

// VolumeUp, VolumeDown and Mute reach the system as media-key events, not as keys.
constexpr bool is_media_key(NamedKey key) {
  return key == NamedKey::VolumeUp || key == NamedKey::VolumeDown || key == NamedKey::Mute;
}

enum class ScrollAxis { vertical, horizontal };

// Bits of `InputBackend::pressed_buttons`.
inline constexpr unsigned kLeftButtonBit = 1u << 0;
inline constexpr unsigned kRightButtonBit = 1u << 1;
inline constexpr unsigned kMiddleButtonBit = 1u << 2;

constexpr unsigned button_bit(MouseButton button) {
  switch (button) {
    case MouseButton::left: return kLeftButtonBit;
    case MouseButton::right: return kRightButtonBit;
    case MouseButton::middle: return kMiddleButtonBit;
  }
  return 0;
}

using PointerLocation = Point;

// The keyboard as an event finds it: the keys down, in the order they went down, and the
// Caps Lock state. A key event already shows its own effect: its down holds the key, its up
// no longer does.
struct KeyboardState {
  std::span<const InputKey> held;
  bool caps_lock = false;
};

// What a post reports when its event could not be made and the back end knows no more.
inline constexpr char kMoveEventFailed[] = "failed creating event to move the mouse";
inline constexpr char kButtonEventFailed[] = "failed creating event to enter mouse button";
inline constexpr char kScrollEventFailed[] = "failed creating event to scroll";
inline constexpr char kKeyDownEventFailed[] = "failed creating event to press the key";
inline constexpr char kKeyUpEventFailed[] = "failed creating event to release the key";
inline constexpr char kMediaKeyDownEventFailed[] = "failed creating event to press special key";
inline constexpr char kMediaKeyUpEventFailed[] = "failed creating event to release special key";
inline constexpr char kTextEventFailed[] = "failed creating event to enter the text";

using PostOutcome = std::expected<void, std::string>;

// A text post that stopped before its end: why, and how many of its characters (from the
// start) went out before it stopped.
struct TextCutShort {
  std::string why;
  std::size_t sent = 0;
};
using TextOutcome = std::expected<void, TextCutShort>;

// Whether typed keys have a window to go to, as far as the back end can tell.
enum class KeyboardFocus {
  window,      // a window is known to have the keyboard focus
  none_known,  // the back end knows of no window with it: keys may be lost
};

// Posts events in the desktop's own terms for the portable InputController, which owns every
// rule above them (click counting, held keys and their release, text chunks, pauses). A post
// that fails says why: one of the texts above, or what the back end knows better (a lost
// connection). Events carry the keyboard state, since on some systems every event names the
// modifiers held.
class InputBackend {
 public:
  virtual ~InputBackend() = default;

  // Global points.
  virtual PointerLocation pointer_location() = 0;
  // kLeftButtonBit ... as the system reports them.
  virtual unsigned pressed_buttons() = 0;
  virtual double double_click_interval_seconds() = 0;

  // A move to `to`, as a drag of `dragging` when a button is down.
  virtual PostOutcome post_pointer_move(PointerLocation to, std::optional<MouseButton> dragging,
                                        const KeyboardState& keyboard) = 0;
  // `click_count` is 1 for a single click, 2 for the second of a double click, and so on.
  virtual PostOutcome post_mouse_button(MouseButton button, bool down, std::int64_t click_count,
                                        PointerLocation at, const KeyboardState& keyboard) = 0;
  // Positive `lines` scroll the content down (vertical) or to the right (horizontal).
  virtual PostOutcome post_scroll(ScrollAxis axis, std::int32_t lines,
                                  const KeyboardState& keyboard) = 0;
  virtual PostOutcome post_key(const InputKey& key, bool down, const KeyboardState& keyboard) = 0;
  // VolumeUp, VolumeDown or Mute.
  virtual PostOutcome post_media_key(NamedKey key, bool down) = 0;
  // Text typed as it is written, with no key held for it.
  virtual TextOutcome post_text(std::u32string_view text) = 0;

  // Who has the keyboard now, asked after posting so that a tool tells keys sent from keys
  // received. A back end that cannot find out says none_known.
  virtual KeyboardFocus keyboard_focus() = 0;

  // The named key that post_key of `c` presses in the current layout, if it is one (a layout
  // may put a character on Backspace or Forward Delete); none when no key has `c`. Posts
  // nothing: the key tool asks before it presses.
  virtual std::optional<NamedKey> named_key_for(char32_t c) = 0;
};

// The desktop of one process.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // "macos", "linux" or "windows": the permissions report's `os`.
  virtual std::string os_name() const = 0;

  // Displays and capture. `list_displays` fails with "cannot list displays: {}";
  // `active_display_ids` with the bare cause.
  virtual std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() = 0;
  virtual std::expected<std::vector<DisplayInfo>, std::string> list_displays() = 0;
  virtual std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) = 0;
  // A count that moves whenever the desktop learns that its displays may have changed (one
  // added, removed, moved, resized or rescaled, or a new connection to its display server),
  // known from the events that have arrived, without asking the system. Absent where the
  // desktop cannot tell: the displays are then listed again.
  virtual std::optional<std::uint64_t> display_generation() { return std::nullopt; }
  // After an idle period: gives back what captures keep between calls (a shared-memory
  // segment, buffers); the next capture makes them anew.
  virtual void release_capture_memory() {}

  // Windows. Enumeration fails only where no window system can be reached at all.
  virtual std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() = 0;
  // Fails with "could not bring the app to the front".
  virtual std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) = 0;

  // Permissions: checks never prompt; requests may show the system's prompt.
  virtual bool screen_recording_granted() = 0;
  virtual bool accessibility_granted() = 0;
  virtual bool request_screen_recording() = 0;
  virtual bool request_accessibility() = 0;
  // Whether Screen Recording was granted while this process ran but applies to it only after a
  // restart, as macOS keeps the first answer for the life of a process. A back end that cannot
  // tell, or whose system has no such permission, says false.
  virtual bool screen_recording_pending_restart() { return false; }

  // Why a permission is missing where no setting can grant it (a compositor without the
  // protocols the tools need), for the report's guide; empty where the system's settings are
  // the remedy.
  virtual std::string permission_shortfall(Permission) { return {}; }

  // The link that opens the system's settings where the user grants `permission`, for the
  // report's `settings_urls`; empty where no setting grants it (X11, Wayland).
  virtual std::string settings_url(Permission) const { return {}; }

  // Whether this system's keyboards have `key`, or the reply that says they do not (a Mac
  // keyboard has no Insert or PrintScreen key). Asked before any input is opened, so it needs
  // no permission.
  virtual std::expected<void, std::string> key_exists(NamedKey) const { return {}; }

  // A connection for posting input, or the whole error text of why none could be made.
  virtual std::expected<std::unique_ptr<InputBackend>, std::string> open_input() = 0;
};

}  // namespace zelvan

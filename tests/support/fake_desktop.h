// The in-memory desktop of the unit tests: displays, images, windows and permissions as a
// test sets them; every input event and every request recorded with what it carried.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "native/clock.h"
#include "native/desktop.h"

namespace zelvan::testing {

// The text every input request answers while `FakeDesktop::accessibility` is false, written
// out here rather than taken from the server so a changed byte fails the tests.
inline constexpr const char* kInputPermissionText =
    "입력 제어 권한이 없습니다(손쉬운 사용). permissions 도구를 request=true 로 불러 사용자에게 "
    "시스템 설정 > 개인정보 보호 및 보안 > 손쉬운 사용에서 Zelvan 를 켜도록 안내하세요. "
    "(the application does not have the permission to simulate input)";

// Time that moves only when a test (or a recorded pause) moves it.
class FakeClock final : public Clock {
 public:
  TimePoint now() override { return now_; }
  void sleep_for(Duration d) override {
    pauses.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(d));
    now_ += d;
  }
  bool stop_requested() override { return stop; }
  void begin_teardown(Duration bound) override {
    teardown_bounds.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(bound));
  }
  void advance(Duration d) { now_ += d; }

  std::vector<std::chrono::milliseconds> pauses;
  std::vector<std::chrono::milliseconds> teardown_bounds;
  bool stop = false;

 private:
  TimePoint now_{std::chrono::hours(1)};
};

// One event as the input back end received it.
struct PostedEvent {
  enum class Kind { pointer_move, mouse_button, scroll, key, media_key, text };
  explicit PostedEvent(Kind kind) : kind(kind) {}
  Kind kind;
  std::int32_t x = 0, y = 0;
  std::optional<MouseButton> dragging{};
  MouseButton button = MouseButton::left;
  bool down = false;
  std::int64_t click_count = 0;
  ScrollAxis axis = ScrollAxis::vertical;
  std::int32_t lines = 0;
  std::optional<InputKey> key{};
  std::u32string text{};
  // The keyboard state the event carried (none for media keys and text).
  std::vector<InputKey> held{};
  bool caps_lock = false;
  Clock::TimePoint at{};
};

struct FakeInputState {
  std::vector<PostedEvent> events;
  PointerLocation pointer;
  unsigned buttons = 0;  // kLeftButtonBit ...
  double double_click_interval = 0.5;
  // The post of this kind fails once the event count reaches `fail_after` (never when absent).
  std::optional<PostedEvent::Kind> fail_kind;
  std::size_t fail_after = 0;
  // How many such posts fail before posting works again (every one when absent).
  std::optional<std::size_t> fail_count;
  // Any post this returns true for fails as well.
  std::function<bool(const PostedEvent&)> fails;
  // How many characters of a failing text post go out before it stops (recorded as a text
  // event of those characters).
  std::size_t text_sent_on_failure = 0;
  bool open = false;
  // The named key each character's key is, as named_key_for answers; others are none.
  std::map<char32_t, NamedKey> named_keys;
  std::vector<char32_t> named_key_questions;  // every character asked about, in order
  // What keyboard_focus answers, and the number of events posted before each question.
  KeyboardFocus focus = KeyboardFocus::window;
  std::vector<std::size_t> focus_questions;
  // What the back end says about its failed posts (a lost connection); empty: only what
  // could not be made.
  std::string failure_detail;
};

class FakeInputBackend final : public InputBackend {
 public:
  FakeInputBackend(FakeInputState& state, Clock& clock) : state_(state), clock_(clock) { state_.open = true; }
  ~FakeInputBackend() override { state_.open = false; }

  PointerLocation pointer_location() override { return state_.pointer; }
  unsigned pressed_buttons() override { return state_.buttons; }
  double double_click_interval_seconds() override { return state_.double_click_interval; }

  PostOutcome post_pointer_move(PointerLocation to, std::optional<MouseButton> dragging,
                                const KeyboardState& keyboard) override;
  PostOutcome post_mouse_button(MouseButton button, bool down, std::int64_t click_count,
                                PointerLocation at, const KeyboardState& keyboard) override;
  PostOutcome post_scroll(ScrollAxis axis, std::int32_t lines, const KeyboardState& keyboard) override;
  PostOutcome post_key(const InputKey& key, bool down, const KeyboardState& keyboard) override;
  PostOutcome post_media_key(NamedKey key, bool down) override;
  TextOutcome post_text(std::u32string_view text) override;
  std::optional<NamedKey> named_key_for(char32_t c) override;
  KeyboardFocus keyboard_focus() override;

 private:
  // Records the event unless the test makes it fail, which it does with `failure`.
  PostOutcome record(PostedEvent event, const char* failure);
  FakeInputState& state_;
  Clock& clock_;
};

// A capture of tightly packed rows that owns its pixels; nothing is checked, so that a test
// can make one that does not hold its image.
CapturedImage packed_capture(std::uint32_t width, std::uint32_t height,
                             std::vector<std::uint8_t> pixels,
                             PixelOrder order = PixelOrder::rgbx);

class FakeDesktop final : public Desktop {
 public:
  explicit FakeDesktop(Clock& clock) : clock_(clock) {}

  // What the desktop shows; a test edits these freely.
  struct Display {
    DisplayInfo info;
    std::uint32_t id = 0;
    std::optional<CapturedImage> image;  // absent: capture_display fails
  };
  std::vector<Display> displays;
  std::optional<std::string> display_list_error;  // list_displays fails with this cause
  std::optional<std::string> display_ids_error;   // active_display_ids fails with this cause
  // Called between list_displays and active_display_ids, to make displays vanish.
  std::function<void()> after_list_displays;
  std::size_t list_displays_calls = 0;
  // display_generation moves whenever the displays' descriptions differ from those it saw
  // last, as a desktop that learns of every change from its events; with this false it
  // cannot tell, as a desktop without such events.
  bool reports_display_generation = true;

  std::vector<WindowRecord> windows;
  std::optional<std::string> window_list_error;
  bool bring_to_front_fails = false;
  std::vector<WindowRecord> brought_to_front;

  bool screen_recording = true;
  bool accessibility = true;
  // A Screen Recording grant that applies only after a restart.
  bool screen_recording_needs_restart = false;
  // What a request returns; the state itself stays as set above.
  bool screen_recording_request_result = false;
  bool accessibility_request_result = false;
  std::vector<std::string> requests;  // "screen_recording" / "accessibility", in order
  // When set, the permission checks throw: a broken invariant deep inside a request.
  bool permission_checks_throw = false;
  // What permission_shortfall answers, per permission (empty: the settings are the remedy).
  std::string screen_recording_shortfall;
  std::string accessibility_shortfall;

  std::optional<std::string> open_input_error;
  std::size_t open_input_calls = 0;
  FakeInputState input;

  // Builds a display with the geometry of `DisplayInfo` and a flat image of its pixel size.
  static Display make_display(std::string name, std::int32_t x, std::int32_t y, std::uint32_t width,
                              std::uint32_t height, float scale, bool primary, std::uint32_t id);
  void add_display(Display display);

  // The system the desktop stands for: the report's `os`, the settings links and the keys
  // that exist are that system's, as its back end says them.
  enum class System { macos, linux_desktop };
  System system = System::macos;

  std::string os_name() const override { return system == System::macos ? "macos" : "linux"; }
  std::expected<std::vector<std::uint32_t>, std::string> active_display_ids() override;
  std::expected<std::vector<DisplayInfo>, std::string> list_displays() override;
  std::expected<CapturedImage, std::string> capture_display(std::uint32_t id) override;
  std::optional<std::uint64_t> display_generation() override;
  void release_capture_memory() override { ++capture_memory_releases; }
  int capture_memory_releases = 0;
  std::expected<std::vector<WindowRecord>, std::string> enumerate_windows() override;
  std::expected<void, std::string> bring_app_to_front(const WindowRecord& window) override;
  bool screen_recording_granted() override;
  bool accessibility_granted() override;
  bool request_screen_recording() override;
  bool request_accessibility() override;
  bool screen_recording_pending_restart() override { return screen_recording_needs_restart; }
  std::string permission_shortfall(Permission permission) override;
  std::string settings_url(Permission permission) const override;
  std::expected<void, std::string> key_exists(NamedKey key) const override;
  std::expected<std::unique_ptr<InputBackend>, std::string> open_input() override;

 private:
  std::vector<DisplayInfo> display_infos() const;

  Clock& clock_;
  std::vector<DisplayInfo> generation_displays_;
  std::uint64_t generation_ = 0;
};

}  // namespace zelvan::testing

#include "support/fake_desktop.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "native/macos/key_codes.h"
#include "native/macos/system_settings.h"

namespace zelvan::testing {

namespace {

PostedEvent with_keyboard(PostedEvent event, const KeyboardState& keyboard) {
  event.held.assign(keyboard.held.begin(), keyboard.held.end());
  event.caps_lock = keyboard.caps_lock;
  return event;
}

}  // namespace

PostOutcome FakeInputBackend::record(PostedEvent event, const char* failure) {
  const bool scheduled_failure = state_.fail_kind == event.kind &&
                                 state_.events.size() >= state_.fail_after && state_.fail_count != 0u;
  if (scheduled_failure || (state_.fails && state_.fails(event))) {
    if (scheduled_failure && state_.fail_count) --*state_.fail_count;
    return std::unexpected(state_.failure_detail.empty() ? failure : state_.failure_detail);
  }
  event.at = clock_.now();
  state_.events.push_back(std::move(event));
  return {};
}

PostOutcome FakeInputBackend::post_pointer_move(PointerLocation to, std::optional<MouseButton> dragging,
                                                const KeyboardState& keyboard) {
  PostedEvent e{PostedEvent::Kind::pointer_move};
  e.x = to.x;
  e.y = to.y;
  e.dragging = dragging;
  auto recorded = record(with_keyboard(std::move(e), keyboard), kMoveEventFailed);
  if (recorded) state_.pointer = to;
  return recorded;
}

PostOutcome FakeInputBackend::post_mouse_button(MouseButton button, bool down, std::int64_t click_count,
                                                PointerLocation at, const KeyboardState& keyboard) {
  PostedEvent e{PostedEvent::Kind::mouse_button};
  e.button = button;
  e.down = down;
  e.click_count = click_count;
  e.x = at.x;
  e.y = at.y;
  auto recorded = record(with_keyboard(std::move(e), keyboard), kButtonEventFailed);
  if (!recorded) return recorded;
  const unsigned bit = button_bit(button);
  state_.buttons = down ? (state_.buttons | bit) : (state_.buttons & ~bit);
  return recorded;
}

PostOutcome FakeInputBackend::post_scroll(ScrollAxis axis, std::int32_t lines, const KeyboardState& keyboard) {
  PostedEvent e{PostedEvent::Kind::scroll};
  e.axis = axis;
  e.lines = lines;
  return record(with_keyboard(std::move(e), keyboard), kScrollEventFailed);
}

PostOutcome FakeInputBackend::post_key(const InputKey& key, bool down, const KeyboardState& keyboard) {
  PostedEvent e{PostedEvent::Kind::key};
  e.key = key;
  e.down = down;
  return record(with_keyboard(std::move(e), keyboard), down ? kKeyDownEventFailed : kKeyUpEventFailed);
}

PostOutcome FakeInputBackend::post_media_key(NamedKey key, bool down) {
  PostedEvent e{PostedEvent::Kind::media_key};
  e.key = key;
  e.down = down;
  return record(std::move(e), down ? kMediaKeyDownEventFailed : kMediaKeyUpEventFailed);
}

TextOutcome FakeInputBackend::post_text(std::u32string_view text) {
  PostedEvent e{PostedEvent::Kind::text};
  e.text = text;
  auto recorded = record(std::move(e), kTextEventFailed);
  if (recorded) return {};
  const std::size_t sent = std::min(state_.text_sent_on_failure, text.size());
  if (sent > 0) {
    PostedEvent part{PostedEvent::Kind::text};
    part.text = text.substr(0, sent);
    part.at = clock_.now();
    state_.events.push_back(std::move(part));
  }
  return std::unexpected(TextCutShort{std::move(recorded.error()), sent});
}

std::optional<NamedKey> FakeInputBackend::named_key_for(char32_t c) {
  state_.named_key_questions.push_back(c);
  const auto found = state_.named_keys.find(c);
  if (found == state_.named_keys.end()) return std::nullopt;
  return found->second;
}

KeyboardFocus FakeInputBackend::keyboard_focus() {
  state_.focus_questions.push_back(state_.events.size());
  return state_.focus;
}

FakeDesktop::Display FakeDesktop::make_display(std::string name, std::int32_t x, std::int32_t y,
                                               std::uint32_t width, std::uint32_t height, float scale,
                                               bool primary, std::uint32_t id) {
  Display d;
  d.info.name = std::move(name);
  d.info.bounds = {x, y, width, height};
  d.info.scale_factor = scale;
  d.info.physical_width = static_cast<std::uint32_t>(std::lround(static_cast<float>(width) * scale));
  d.info.physical_height = static_cast<std::uint32_t>(std::lround(static_cast<float>(height) * scale));
  d.info.is_primary = primary;
  d.id = id;
  d.image = packed_capture(
      d.info.physical_width, d.info.physical_height,
      std::vector<std::uint8_t>(std::size_t{d.info.physical_width} * d.info.physical_height * 4, 0x80));
  return d;
}

void FakeDesktop::add_display(Display display) {
  display.info.index = displays.size();
  displays.push_back(std::move(display));
}

std::expected<std::vector<std::uint32_t>, std::string> FakeDesktop::active_display_ids() {
  if (display_ids_error) return std::unexpected(*display_ids_error);
  std::vector<std::uint32_t> ids;
  for (const auto& d : displays) ids.push_back(d.id);
  return ids;
}

std::vector<DisplayInfo> FakeDesktop::display_infos() const {
  std::vector<DisplayInfo> list;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    list.push_back(displays[i].info);
    list.back().index = i;
  }
  return list;
}

std::expected<std::vector<DisplayInfo>, std::string> FakeDesktop::list_displays() {
  ++list_displays_calls;
  if (display_list_error) return std::unexpected("cannot list displays: " + *display_list_error);
  auto list = display_infos();
  if (after_list_displays) after_list_displays();
  return list;
}

std::optional<std::uint64_t> FakeDesktop::display_generation() {
  if (!reports_display_generation) return std::nullopt;
  auto now = display_infos();
  if (now != generation_displays_) {
    generation_displays_ = std::move(now);
    ++generation_;
  }
  return generation_;
}

CapturedImage packed_capture(std::uint32_t width, std::uint32_t height,
                             std::vector<std::uint8_t> pixels, PixelOrder order) {
  auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  return CapturedImage{width, height, std::size_t{width} * 4, order, *owner, owner, {}};
}

std::expected<CapturedImage, std::string> FakeDesktop::capture_display(std::uint32_t id) {
  for (const auto& d : displays) {
    if (d.id == id) {
      if (!d.image) return std::unexpected("Failed to copy data");
      return *d.image;
    }
  }
  return std::unexpected("Failed to copy data");
}

std::expected<std::vector<WindowRecord>, std::string> FakeDesktop::enumerate_windows() {
  if (window_list_error) return std::unexpected(*window_list_error);
  return windows;
}

std::expected<void, std::string> FakeDesktop::bring_app_to_front(const WindowRecord& window) {
  brought_to_front.push_back(window);
  if (bring_to_front_fails) return std::unexpected("could not bring the app to the front");
  return {};
}

bool FakeDesktop::screen_recording_granted() {
  if (permission_checks_throw) throw std::logic_error("permission check failed");
  return screen_recording;
}

bool FakeDesktop::accessibility_granted() {
  if (permission_checks_throw) throw std::logic_error("permission check failed");
  return accessibility;
}

bool FakeDesktop::request_screen_recording() {
  requests.push_back("screen_recording");
  return screen_recording_request_result;
}

bool FakeDesktop::request_accessibility() {
  requests.push_back("accessibility");
  return accessibility_request_result;
}

std::string FakeDesktop::permission_shortfall(Permission permission) {
  return permission == Permission::screen_recording ? screen_recording_shortfall : accessibility_shortfall;
}

std::string FakeDesktop::settings_url(Permission permission) const {
  if (system == System::linux_desktop) return Desktop::settings_url(permission);
  return std::string(macos::settings_url(permission));
}

std::expected<void, std::string> FakeDesktop::key_exists(NamedKey key) const {
  if (system == System::linux_desktop) return Desktop::key_exists(key);
  return macos::key_exists(key);
}

std::expected<std::unique_ptr<InputBackend>, std::string> FakeDesktop::open_input() {
  ++open_input_calls;
  if (open_input_error) return std::unexpected(*open_input_error);
  return std::make_unique<FakeInputBackend>(input, clock_);
}

}  // namespace zelvan::testing

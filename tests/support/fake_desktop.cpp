#include "support/fake_desktop.h"

#include <cmath>
#include <stdexcept>

namespace zelvan::testing {

std::uint16_t FakeInputBackend::key_code_for_character(char32_t c) {
  auto it = state_.layout.find(c);
  return it == state_.layout.end() ? 0 : it->second;
}

bool FakeInputBackend::record(PostedEvent event) {
  if (state_.fail_kind == event.kind && state_.events.size() >= state_.fail_after &&
      state_.fail_count != 0u) {
    if (state_.fail_count) --*state_.fail_count;
    return false;
  }
  if (state_.fails && state_.fails(event)) return false;
  event.at = clock_.now();
  state_.events.push_back(std::move(event));
  return true;
}

bool FakeInputBackend::post_pointer_move(std::int32_t x, std::int32_t y, PointerMoveKind kind, std::uint64_t flags) {
  PostedEvent e{PostedEvent::Kind::pointer_move};
  e.x = x;
  e.y = y;
  e.move_kind = kind;
  e.flags = flags;
  if (!record(std::move(e))) return false;
  state_.pointer = {x, y};
  return true;
}

bool FakeInputBackend::post_mouse_button(MouseButton button, bool down, std::int64_t click_state,
                                         PointerLocation at, std::uint64_t flags) {
  PostedEvent e{PostedEvent::Kind::mouse_button};
  e.button = button;
  e.down = down;
  e.click_state = click_state;
  e.x = at.x;
  e.y = at.y;
  e.flags = flags;
  if (!record(std::move(e))) return false;
  const unsigned bit = button == MouseButton::left    ? kLeftButtonBit
                       : button == MouseButton::right ? kRightButtonBit
                                                      : kMiddleButtonBit;
  state_.buttons = down ? (state_.buttons | bit) : (state_.buttons & ~bit);
  return true;
}

bool FakeInputBackend::post_scroll_lines(std::int32_t wheel1, std::optional<std::int32_t> wheel2, std::uint64_t flags) {
  PostedEvent e{PostedEvent::Kind::scroll};
  e.wheel1 = wheel1;
  e.wheel2 = wheel2;
  e.flags = flags;
  return record(std::move(e));
}

bool FakeInputBackend::post_key(const InputKey& key, std::uint16_t key_code, bool down, std::uint64_t flags) {
  PostedEvent e{PostedEvent::Kind::key};
  e.key = key;
  e.key_code = key_code;
  e.down = down;
  e.flags = flags;
  return record(std::move(e));
}

bool FakeInputBackend::post_media_key(NamedKey key, bool down, std::int64_t data1) {
  PostedEvent e{PostedEvent::Kind::media_key};
  e.key = key;
  e.down = down;
  e.data1 = data1;
  return record(std::move(e));
}

bool FakeInputBackend::post_unicode_string(const std::u16string& text) {
  PostedEvent e{PostedEvent::Kind::unicode_string};
  e.text = text;
  return record(std::move(e));
}

FakeDesktop::Display FakeDesktop::make_display(std::string name, std::int32_t x, std::int32_t y,
                                               std::uint32_t width, std::uint32_t height, float scale,
                                               bool primary, std::uint32_t id) {
  Display d;
  d.info.name = std::move(name);
  d.info.x = x;
  d.info.y = y;
  d.info.width = width;
  d.info.height = height;
  d.info.scale_factor = scale;
  d.info.physical_width = static_cast<std::uint32_t>(std::lround(static_cast<float>(width) * scale));
  d.info.physical_height = static_cast<std::uint32_t>(std::lround(static_cast<float>(height) * scale));
  d.info.is_primary = primary;
  d.id = id;
  CapturedImage image;
  image.width = d.info.physical_width;
  image.height = d.info.physical_height;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0x80);
  d.image = std::move(image);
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

std::expected<std::vector<DisplayInfo>, std::string> FakeDesktop::list_displays() {
  if (display_list_error) return std::unexpected("cannot list displays: " + *display_list_error);
  std::vector<DisplayInfo> list;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    list.push_back(displays[i].info);
    list.back().index = i;
  }
  if (after_list_displays) after_list_displays();
  return list;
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

std::expected<std::unique_ptr<InputBackend>, std::string> FakeDesktop::open_input() {
  ++open_input_calls;
  if (open_input_error) return std::unexpected(*open_input_error);
  return std::make_unique<FakeInputBackend>(input, clock_);
}

}  // namespace zelvan::testing

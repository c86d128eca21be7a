#include "native/input_controller.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "common/unicode.h"
#include "common/utf16.h"
#include "native/key_codes.h"
#include "native/modifier_flags.h"
#include "native/permissions.h"
#include "native/text_chunks.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;

// The time the system is given to process each posted event before the back end closes.
constexpr Clock::Duration kSettleTimePerEvent = 20ms;
constexpr std::size_t kTextChunkScalars = 20;

struct ClickRecord {
  std::int64_t count = 0;
  Clock::TimePoint latest_press{};
};

std::size_t button_index(MouseButton button) { return static_cast<std::size_t>(button); }

}  // namespace

struct InputController::State {
  Clock& clock;
  std::unique_ptr<InputBackend> backend;
  std::chrono::duration<double> double_click_interval;
  std::array<ClickRecord, 3> click_records;
  std::vector<InputKey> held_keys;
  bool caps_lock = false;
  // When the events posted so far have all had their settle time.
  Clock::TimePoint settled_at{};

  // The failure text of an event the back end could not post: its own account of why when it
  // has one (a lost connection), else what could not be created.
  std::unexpected<std::string> failed(std::string_view what_failed) const {
    const std::string why = backend ? backend->failure_detail() : std::string();
    return std::unexpected(input_failure_text(why.empty() ? what_failed : why));
  }

  InputBackend& input() {
    if (!backend) throw std::logic_error("input controller used after close");
    return *backend;
  }

  std::uint64_t flags() const { return modifier_flags_word(held_keys, caps_lock); }

  // Each allowance starts when the previous one ends, or now if that is already past.
  void note_posted() { settled_at = std::max(settled_at, clock.now()) + kSettleTimePerEvent; }

  // Posts through `post` and notes the event when the back end could create it.
  template <typename Post>
  bool posted(Post&& post) {
    if (!post()) return false;
    note_posted();
    return true;
  }

  // One down or up event of `key` as part of `direction`; media keys take their own kind.
  std::expected<void, std::string> key_event(const InputKey& key, bool down, Direction direction);
  std::expected<void, std::string> media_key_event(NamedKey key, std::int64_t type, bool down);
};

InputController::InputController(std::unique_ptr<State> state) : state_(std::move(state)) {}
InputController::InputController(InputController&&) noexcept = default;
InputController& InputController::operator=(InputController&&) noexcept = default;
InputController::~InputController() = default;

std::expected<InputController, std::string> InputController::create(Desktop& desktop, Clock& clock) {
  if (!desktop.accessibility_granted()) {
    return std::unexpected(
        input_permission_text("the application does not have the permission to simulate input"));
  }
  auto backend = desktop.open_input();
  if (!backend) return std::unexpected(std::move(backend.error()));
  const double interval = (*backend)->double_click_interval_seconds();
  const ClickRecord none_yet{0, clock.now()};
  return InputController(std::unique_ptr<State>(new State{
      .clock = clock,
      .backend = std::move(*backend),
      .double_click_interval = std::chrono::duration<double>(interval),
      .click_records = {none_yet, none_yet, none_yet},
      .held_keys = {},
  }));
}

std::expected<void, std::string> InputController::move_pointer(std::int32_t x, std::int32_t y) {
  InputBackend& input = state_->input();
  const unsigned buttons = input.pressed_buttons();
  const PointerMoveKind kind = (buttons & kLeftButtonBit)    ? PointerMoveKind::left_dragged
                               : (buttons & kRightButtonBit) ? PointerMoveKind::right_dragged
                                                             : PointerMoveKind::moved;
  const std::uint64_t flags = state_->flags();
  if (!state_->posted([&] { return input.post_pointer_move(x, y, kind, flags); })) {
    return state_->failed("failed creating event to move the mouse");
  }
  return {};
}

std::expected<void, std::string> InputController::mouse_button(MouseButton button,
                                                               Direction direction) {
  InputBackend& input = state_->input();
  const PointerLocation at = input.pointer_location();
  const std::uint64_t flags = state_->flags();
  ClickRecord& record = state_->click_records.at(button_index(button));
  if (direction != Direction::release) {
    const Clock::TimePoint now = state_->clock.now();
    // Strictly inside the interval continues the series: double, triple, ... clicks.
    const bool continues = now - record.latest_press < state_->double_click_interval;
    const std::int64_t count = continues ? record.count + 1 : 1;
    if (!state_->posted([&] { return input.post_mouse_button(button, true, count, at, flags); })) {
      return state_->failed("failed creating event to enter mouse button");
    }
    record = {count, now};
    if (direction == Direction::press) return {};
  }
  if (!state_->posted([&] { return input.post_mouse_button(button, false, record.count, at, flags); })) {
    return state_->failed("failed creating event to enter mouse button");
  }
  return {};
}

std::expected<void, std::string> InputController::scroll_wheel(std::int32_t dx, std::int32_t dy) {
  InputBackend& input = state_->input();
  const std::uint64_t flags = state_->flags();
  // The wheel counts the other way round: scrolling down by dy lines is a wheel amount of -dy.
  if (dy != 0 && !state_->posted([&] { return input.post_scroll_lines(-dy, std::nullopt, flags); })) {
    return state_->failed("failed creating event to scroll");
  }
  if (dx != 0 && !state_->posted([&] { return input.post_scroll_lines(0, -dx, flags); })) {
    return state_->failed("failed creating event to scroll");
  }
  return {};
}

std::expected<void, std::string> InputController::State::key_event(const InputKey& key, bool down,
                                                                   Direction direction) {
  const NamedKey* named = std::get_if<NamedKey>(&key);
  if (named != nullptr) {
    if (const auto type = media_key_type(*named)) return media_key_event(*named, *type, down);
  }
  // The event already shows its own effect: a modifier's down carries the modifier, its up
  // no longer does.
  std::vector<InputKey> down_after = held_keys;
  bool caps_after = caps_lock;
  if (down) {
    down_after.push_back(key);
    if (key == InputKey{NamedKey::CapsLock}) caps_after = !caps_after;
  } else if (direction == Direction::release) {
    std::erase(down_after, key);
  }
  const std::uint64_t flags = modifier_flags_word(down_after, caps_after);
  const std::uint16_t code = named ? *virtual_key_code(*named)
                                   : input().key_code_for_character(std::get<char32_t>(key));
  if (!posted([&] { return input().post_key(key, code, down, flags); })) {
    return failed(down ? "failed creating event to press the key"
                       : "failed creating event to release the key");
  }
  caps_lock = caps_after;
  return {};
}

std::expected<void, std::string> InputController::State::media_key_event(NamedKey key,
                                                                         std::int64_t type,
                                                                         bool down) {
  const std::int64_t data1 = media_key_data1(type, down);
  if (!posted([&] { return input().post_media_key(key, down, data1); })) {
    return failed(down ? "failed creating event to press special key"
                       : "failed creating event to release special key");
  }
  return {};
}

std::expected<void, std::string> InputController::press_key(const InputKey& key,
                                                            Direction direction) {
  if (direction != Direction::release) {
    if (auto result = state_->key_event(key, true, direction); !result) return result;
  }
  if (direction != Direction::press) {
    if (auto result = state_->key_event(key, false, direction); !result) return result;
  }
  if (direction == Direction::press) state_->held_keys.push_back(key);
  if (direction == Direction::release) std::erase(state_->held_keys, key);
  return {};
}

std::expected<void, std::string> InputController::type_text(std::string_view utf8) {
  return type_scalars(decode_utf8(utf8));
}

std::expected<void, std::string> InputController::type_scalars(std::u32string_view text) {
  for (std::u32string_view chunk : chunk_scalars(text, kTextChunkScalars)) {
    // A tab or line break at the start of a string event is lost or misread by many
    // applications, so it goes ahead on its own: the tab as its key, the break behind a
    // zero-width space.
    while (!chunk.empty()) {
      std::expected<void, std::string> sent;
      if (chunk.front() == U'\t') {
        sent = press_key(NamedKey::Tab, Direction::click);
      } else if (chunk.front() == U'\n') {
        sent = type_scalars(U"\u200B\n");
      } else if (chunk.front() == U'\r') {
        sent = type_scalars(U"\u200B\r");
      } else {
        break;
      }
      if (!sent) return sent;
      chunk.remove_prefix(1);
    }
    const std::u16string units = utf16_from_scalars(chunk);
    if (!state_->posted([&] { return state_->input().post_unicode_string(units); })) {
      return state_->failed("failed creating event to enter the text");
    }
  }
  return {};
}

void InputController::close() {
  if (!state_->backend) return;
  // Each distinct held key once, in the order it went down; errors change nothing here.
  std::vector<InputKey> to_release;
  for (const InputKey& key : state_->held_keys) {
    if (std::ranges::find(to_release, key) == to_release.end()) to_release.push_back(key);
  }
  for (const InputKey& key : to_release) (void)press_key(key, Direction::release);
  state_->held_keys.clear();
  // Closing the connection at once could drop events the system has not handled yet.
  const Clock::TimePoint now = state_->clock.now();
  if (state_->settled_at > now) state_->clock.sleep_for(state_->settled_at - now);
  state_->backend.reset();
}

std::uint64_t InputController::modifier_flags() const { return state_->flags(); }

const std::vector<InputKey>& InputController::held_keys() const { return state_->held_keys; }

}  // namespace zelvan

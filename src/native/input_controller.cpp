#include "native/input_controller.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>

#include "common/unicode.h"
#include "native/permissions.h"
#include "native/text_chunks.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;

// The time the system is given to process each posted event before the back end closes.
// The allowance is there so that the last events are seen, not to keep the process alive
// for minutes after thousands of events: the whole teardown has a bound, and the wait for
// the events ends early enough to leave the back end's closing (giving back borrowed keys)
// its share of it.
constexpr Clock::Duration kSettleTimePerEvent = 20ms;
constexpr Clock::Duration kTeardownBound = 500ms;
constexpr Clock::Duration kBackendCloseShare = 100ms;
constexpr std::size_t kTextChunkScalars = 20;

struct ClickRecord {
  std::int64_t count = 0;
  Clock::TimePoint latest_press{};
};

std::size_t button_index(MouseButton button) { return static_cast<std::size_t>(button); }

constexpr std::array<unsigned, 3> kButtonBits{kLeftButtonBit, kRightButtonBit, kMiddleButtonBit};

// A drag is a move with the left button down, else with the right one, else the middle one.
std::optional<MouseButton> dragged_button(unsigned pressed) {
  if (pressed & kLeftButtonBit) return MouseButton::left;
  if (pressed & kRightButtonBit) return MouseButton::right;
  if (pressed & kMiddleButtonBit) return MouseButton::middle;
  return std::nullopt;
}

}  // namespace

struct InputController::State {
  Clock& clock;
  std::unique_ptr<InputBackend> backend;
  std::chrono::duration<double> double_click_interval;
  std::array<ClickRecord, 3> click_records;
  std::vector<InputKey> held_keys;
  // Buttons pressed with direction press and not yet released.
  std::vector<MouseButton> held_buttons;
  // Whether each button's latest posted event was a down; absent until one is posted. The
  // system reports a just-posted event late, so this record wins over its answer.
  std::array<std::optional<bool>, 3> posted_down{};
  // Where the latest move went, which the system may not report yet either.
  std::optional<PointerLocation> posted_position;
  bool caps_lock = false;
  // When the events posted so far have all had their settle time.
  Clock::TimePoint settled_at{};

  InputBackend& input() {
    if (!backend) throw std::logic_error("input controller used after close");
    return *backend;
  }

  KeyboardState keyboard() const { return {held_keys, caps_lock}; }

  // The buttons down: as posted here for each button this controller has posted, as the
  // system reports them for the others (held by the user, or before this process).
  unsigned pressed_buttons() {
    const unsigned reported = input().pressed_buttons();
    unsigned pressed = 0;
    for (std::size_t i = 0; i < kButtonBits.size(); ++i) {
      if (posted_down[i].value_or((reported & kButtonBits[i]) != 0)) pressed |= kButtonBits[i];
    }
    return pressed;
  }

  // Once the process is asked to stop, nothing more is posted but the teardown's releases.
  std::expected<void, std::string> running() {
    if (clock.stop_requested()) return std::unexpected(input_failure_text(kStoppingText));
    return {};
  }

  // Notes a posted event, or turns the back end's reason into the failure text.
  std::expected<void, std::string> posted(PostOutcome outcome) {
    if (!outcome) return std::unexpected(input_failure_text(outcome.error()));
    // Each allowance starts when the previous one ends, or now if that is already past.
    settled_at = std::max(settled_at, clock.now()) + kSettleTimePerEvent;
    return {};
  }

  // Posts `chunk` as text and adds the characters of it that went out to `sent`.
  std::expected<void, std::string> post_text(std::u32string_view chunk, std::size_t& sent) {
    auto typed = input().post_text(chunk);
    if (!typed) {
      sent += std::min(typed.error().sent, chunk.size());
      return std::unexpected(input_failure_text(typed.error().why));
    }
    sent += chunk.size();
    return posted({});
  }

  // One down or up event of `key` as part of `direction`.
  std::expected<void, std::string> key_event(const InputKey& key, bool down, Direction direction);
  std::expected<void, std::string> press_key(const InputKey& key, Direction direction);
  std::expected<void, std::string> mouse_button(MouseButton button, Direction direction);
};

InputController::InputController(std::unique_ptr<State> state) : state_(std::move(state)) {}
InputController::InputController(InputController&&) noexcept = default;
InputController& InputController::operator=(InputController&&) noexcept = default;
InputController::~InputController() = default;

std::expected<InputController, std::string> InputController::create(Desktop& desktop, Clock& clock) {
  if (!desktop.accessibility_granted()) {
    // Where no setting could grant it (a compositor without the protocols), the desktop's
    // reason is the failure rather than the settings text.
    if (std::string shortfall = desktop.permission_shortfall(Permission::accessibility); !shortfall.empty()) {
      return std::unexpected(input_failure_text(shortfall));
    }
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
      .held_buttons = {},
      .posted_down = {},
      .posted_position = {},
  }));
}

std::expected<void, std::string> InputController::move_pointer(std::int32_t x, std::int32_t y) {
  if (auto running = state_->running(); !running) return running;
  const std::optional<MouseButton> dragging = dragged_button(state_->pressed_buttons());
  const PointerLocation to{x, y};
  auto moved = state_->posted(state_->input().post_pointer_move(to, dragging, state_->keyboard()));
  if (moved) state_->posted_position = to;
  return moved;
}

std::expected<void, std::string> InputController::mouse_button(MouseButton button,
                                                               Direction direction) {
  if (auto running = state_->running(); !running) return running;
  return state_->mouse_button(button, direction);
}

std::expected<void, std::string> InputController::State::mouse_button(MouseButton button,
                                                                      Direction direction) {
  const PointerLocation at = posted_position ? *posted_position : input().pointer_location();
  ClickRecord& record = click_records.at(button_index(button));
  std::optional<bool>& down_now = posted_down.at(button_index(button));
  if (direction != Direction::release) {
    const Clock::TimePoint now = clock.now();
    // Strictly inside the interval continues the series: double, triple, ... clicks.
    const bool continues = now - record.latest_press < double_click_interval;
    const std::int64_t count = continues ? record.count + 1 : 1;
    if (auto down = posted(input().post_mouse_button(button, true, count, at, keyboard())); !down) {
      return down;
    }
    down_now = true;
    record = {count, now};
    if (direction == Direction::press) {
      held_buttons.push_back(button);
      return {};
    }
  }
  if (auto up = posted(input().post_mouse_button(button, false, record.count, at, keyboard())); !up) {
    return up;
  }
  down_now = false;
  std::erase(held_buttons, button);
  return {};
}

std::expected<void, std::string> InputController::scroll_wheel(std::int32_t dx, std::int32_t dy) {
  if (auto running = state_->running(); !running) return running;
  InputBackend& input = state_->input();
  if (dy != 0) {
    if (auto vertical = state_->posted(input.post_scroll(ScrollAxis::vertical, dy, state_->keyboard()));
        !vertical) {
      return vertical;
    }
  }
  if (dx == 0) return {};
  return state_->posted(input.post_scroll(ScrollAxis::horizontal, dx, state_->keyboard()));
}

std::expected<void, std::string> InputController::State::key_event(const InputKey& key, bool down,
                                                                   Direction direction) {
  const NamedKey* named = std::get_if<NamedKey>(&key);
  if (named != nullptr && is_media_key(*named)) return posted(input().post_media_key(*named, down));
  std::vector<InputKey> held_after = held_keys;
  bool caps_after = caps_lock;
  if (down) {
    held_after.push_back(key);
    if (key == InputKey{NamedKey::CapsLock}) caps_after = !caps_after;
  } else if (direction == Direction::release) {
    std::erase(held_after, key);
  }
  if (auto posted_key = posted(input().post_key(key, down, {held_after, caps_after})); !posted_key) {
    return posted_key;
  }
  caps_lock = caps_after;
  return {};
}

std::expected<void, std::string> InputController::press_key(const InputKey& key,
                                                            Direction direction) {
  if (auto running = state_->running(); !running) return running;
  return state_->press_key(key, direction);
}

std::expected<void, std::string> InputController::State::press_key(const InputKey& key,
                                                                   Direction direction) {
  if (direction != Direction::release) {
    if (auto result = key_event(key, true, direction); !result) return result;
  }
  if (direction != Direction::press) {
    if (auto result = key_event(key, false, direction); !result) return result;
  }
  if (direction == Direction::press) held_keys.push_back(key);
  if (direction == Direction::release) std::erase(held_keys, key);
  return {};
}

std::expected<void, std::string> InputController::type_text(std::string_view utf8) {
  const std::u32string text = decode_utf8(utf8);
  std::size_t sent = 0;
  // A text cut short after some of it went out says how far it got, so the client knows what
  // is left to type.
  const auto cut_short = [&](std::string failure) {
    if (sent > 0) {
      failure += " after " + std::to_string(sent) + " of " + std::to_string(text.size()) + " characters";
    }
    return std::unexpected(std::move(failure));
  };
  for (std::u32string_view chunk : chunk_scalars(text, kTextChunkScalars)) {
    if (auto running = state_->running(); !running) return cut_short(std::move(running.error()));
    // A tab or line break at the start of a string event is lost or misread by many
    // applications, so it goes ahead on its own: the tab as its key, the break as its own text.
    while (!chunk.empty() && (chunk.front() == U'\t' || chunk.front() == U'\n' || chunk.front() == U'\r')) {
      const bool tab = chunk.front() == U'\t';
      auto typed = tab ? state_->press_key(NamedKey::Tab, Direction::click)
                       : state_->post_text(chunk.substr(0, 1), sent);
      if (!typed) return cut_short(std::move(typed.error()));
      if (tab) ++sent;
      chunk.remove_prefix(1);
    }
    if (auto typed = state_->post_text(chunk, sent); !typed) return cut_short(std::move(typed.error()));
  }
  return {};
}

std::optional<NamedKey> InputController::named_key_for(char32_t c) { return state_->input().named_key_for(c); }

KeyboardFocus InputController::keyboard_focus() { return state_->input().keyboard_focus(); }

void InputController::close() {
  if (!state_->backend) return;
  const Clock::TimePoint deadline = state_->clock.now() + kTeardownBound;
  state_->clock.begin_teardown(kTeardownBound);
  // Buttons, then each distinct held key once in the order it went down. These releases go
  // out even when the process is stopping; errors change nothing here.
  const std::vector<MouseButton> buttons = state_->held_buttons;
  for (MouseButton button : buttons) (void)state_->mouse_button(button, Direction::release);
  state_->held_buttons.clear();
  std::vector<InputKey> to_release;
  for (const InputKey& key : state_->held_keys) {
    if (std::ranges::find(to_release, key) == to_release.end()) to_release.push_back(key);
  }
  for (const InputKey& key : to_release) (void)state_->press_key(key, Direction::release);
  state_->held_keys.clear();
  // Closing the connection at once could drop events the system has not handled yet.
  const Clock::TimePoint settled = std::min(state_->settled_at, deadline - kBackendCloseShare);
  const Clock::TimePoint now = state_->clock.now();
  if (settled > now) state_->clock.sleep_for(settled - now);
  state_->backend.reset();
}

const std::vector<InputKey>& InputController::held_keys() const { return state_->held_keys; }

bool InputController::caps_lock() const { return state_->caps_lock; }

}  // namespace zelvan

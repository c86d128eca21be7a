// The input service: every rule of synthetic input that does not depend on the operating
// system (click counting, the modifier flags word, held keys, text chunks, the teardown
// wait), over an InputBackend that only posts primitive events.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "native/clock.h"
#include "native/desktop.h"

namespace zelvan {

class InputController {
 public:
  // Checks Accessibility, then opens the back end. Fails with the Korean permission text
  // (or the back end's own text) and creates nothing.
  static std::expected<InputController, std::string> create(Desktop& desktop, Clock& clock);

  InputController(InputController&&) noexcept;
  InputController& operator=(InputController&&) noexcept;
  ~InputController();

  std::expected<void, std::string> move_pointer(std::int32_t x, std::int32_t y);
  std::expected<void, std::string> mouse_button(MouseButton button, Direction direction);
  std::expected<void, std::string> scroll_wheel(std::int32_t dx, std::int32_t dy);
  std::expected<void, std::string> press_key(const InputKey& key, Direction direction);
  std::expected<void, std::string> type_text(std::string_view utf8);

  // Releases held keys, waits 20 ms per recently posted event, closes the back end.
  void close();

  std::uint64_t modifier_flags() const;
  const std::vector<InputKey>& held_keys() const;

 private:
  struct State;
  explicit InputController(std::unique_ptr<State> state);
  std::expected<void, std::string> type_scalars(std::u32string_view text);
  std::unique_ptr<State> state_;
};

}  // namespace zelvan

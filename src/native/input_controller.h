// The input service: every rule of synthetic input that does not depend on the operating
// system (click counting, held keys and their release, the Caps Lock state, text chunks, the
// teardown wait), over an InputBackend that only posts events.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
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
  // A text cut short once some of it went out fails with "simulating input failed: ({why})
  // after {sent} of {total} characters"; one that sent nothing, without the count.
  std::expected<void, std::string> type_text(std::string_view utf8);
  // The back end's answer; see InputBackend::named_key_for.
  std::optional<NamedKey> named_key_for(char32_t c);
  // The back end's answer; see InputBackend::keyboard_focus.
  KeyboardFocus keyboard_focus();

  // Releases held buttons and keys, waits 20 ms per recently posted event and closes the
  // back end, all within 0.5 s (the clock hears of the bound). Once the clock says the
  // process is stopping, every operation but this one fails.
  void close();

  // Keys pressed with direction press and not yet released, in press order.
  const std::vector<InputKey>& held_keys() const;
  bool caps_lock() const;

 private:
  struct State;
  explicit InputController(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace zelvan

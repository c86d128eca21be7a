// The keymap of the compositor's seat, read as an ordinary Wayland client reads it: the
// keymap event of wl_keyboard, sent at once and again whenever the layout changes.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "native/gnome/keymap_keys.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;

namespace zelvan::gnome {

class SeatKeymap {
 public:
  // Connects to `display_name` (WAYLAND_DISPLAY) and waits up to `limit` for the seat's
  // capabilities and, when it has a keyboard, its keymap.
  static std::expected<std::unique_ptr<SeatKeymap>, std::string> open(const std::string& display_name,
                                                                      std::chrono::milliseconds limit);
  SeatKeymap(const SeatKeymap&) = delete;
  SeatKeymap& operator=(const SeatKeymap&) = delete;
  ~SeatKeymap();

  // Reads the events that arrived (a new keymap), without waiting. Fails once the compositor
  // is gone.
  std::expected<void, std::string> refresh();
  bool broken() const { return !failure_.empty(); }
  // Whether the seat has a keyboard. A headless compositor's seat gains one with the first key
  // a virtual keyboard posts, and then sends its keymap.
  bool has_keyboard() const { return keyboard_ != nullptr; }
  // Waits up to `limit` for a keymap, if none came yet.
  std::expected<void, std::string> wait_for_keymap(std::chrono::milliseconds limit);
  const std::string& failure() const { return failure_; }
  // The keymap as last announced; absent while none could be read.
  const std::optional<KeymapKeys>& keys() const { return keys_; }

 private:
  SeatKeymap() = default;
  std::expected<void, std::string> dispatch_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
  friend struct SeatCallbacks;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::string display_name_;
  std::optional<KeymapKeys> keys_;
  std::string keymap_error_;
  std::string failure_;
  bool capabilities_known_ = false;
};

}  // namespace zelvan::gnome

// The keys of a keymap the compositor uses, for posting evdev keycodes: mutter drops a keysym
// that is not on its keymap and still reports success, so the back end looks every key up in
// the keymap itself. Which layout of a keymap with several is active cannot be read by a client
// without the focus, so a key counts only where it gives its keysym in every layout (at the
// same level, with the same modifiers). Pure rules over xkbcommon, unit-tested.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/linux/shared/xkb_keysyms.h"

struct xkb_context;
struct xkb_keymap;

namespace zelvan::gnome {

// A key to press: its evdev code, and the modifier keys (evdev codes) to hold for its level.
struct KeyPress {
  std::uint32_t keycode = 0;
  std::vector<std::uint32_t> modifiers;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

class KeymapKeys {
 public:
  // From a keymap in XKB's text form, as wl_keyboard sends it.
  static std::expected<KeymapKeys, std::string> from_text(std::string_view text);
  // From rules, model, layouts ("us,de"), variants and options, for the tests.
  static std::expected<KeymapKeys, std::string> from_names(const char* layout, const char* variant = "");

  // The key that gives `keysym` in every layout, a level with fewer modifiers and a lower
  // keycode preferred; none when no key does.
  std::optional<KeyPress> key_for(Keysym keysym) const;
  // The key for a character: its keysym, or its Unicode keysym (which layouts of some scripts
  // carry in place of the legacy one).
  std::optional<KeyPress> key_for_character(char32_t c) const;

 private:
  struct Keymap;
  std::shared_ptr<const Keymap> keymap_;
};

}  // namespace zelvan::gnome

// The keys of the seat's keymap, for a compositor that takes key presses as evdev codes only
// (KWin's fake input): which key, with which modifier keys, types a keysym. A pure rule over
// the keymap's text, unit-tested against xkbcommon.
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

namespace zelvan::kde {

// A key with the modifier keys to hold while it goes down, all as evdev codes.
struct KeyStroke {
  std::uint32_t evdev = 0;
  std::vector<std::uint32_t> modifiers;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

class SeatKeys {
 public:
  // Fails on a text xkbcommon cannot read.
  static std::expected<SeatKeys, std::string> parse(std::string_view keymap_text);

  // The stroke of `keysym` in the first layout: the one needing the fewest modifier keys, then
  // the lowest keycode. Absent when no key has it, or only at a level no modifier key reaches.
  std::optional<KeyStroke> stroke_for(Keysym keysym) const;

 private:
  struct Free {
    void operator()(xkb_keymap* keymap) const;
  };
  std::shared_ptr<xkb_keymap> keymap_;
};

}  // namespace zelvan::kde

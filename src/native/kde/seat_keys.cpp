#include "native/kde/seat_keys.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <bit>

namespace zelvan::kde {
namespace {

constexpr std::uint32_t kEvdevOffset = 8;

// The modifiers a level may need, with the key that sets each: the key of a real keyboard
// where the keymap has it there (evdev keymaps also put AltGr's keysym on a key no keyboard
// has). Caps Lock is left out: it locks, and would change the keys after this one.
struct ModifierKey {
  const char* modifier;
  xkb_keysym_t keysym;
  std::uint32_t usual_evdev;
};
constexpr std::array kModifierKeys = {
    ModifierKey{XKB_MOD_NAME_SHIFT, XKB_KEY_Shift_L, KEY_LEFTSHIFT},
    ModifierKey{"Mod5", XKB_KEY_ISO_Level3_Shift, KEY_RIGHTALT},
    ModifierKey{XKB_MOD_NAME_ALT, XKB_KEY_Alt_L, KEY_LEFTALT},
    ModifierKey{XKB_MOD_NAME_CTRL, XKB_KEY_Control_L, KEY_LEFTCTRL},
};

bool first_level_is(xkb_keymap* keymap, xkb_keycode_t code, xkb_keysym_t keysym) {
  const xkb_keysym_t* syms = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
  return count == 1 && syms[0] == keysym;
}

// The key whose first level is `keysym`: the usual one, else the lowest keycode.
std::optional<xkb_keycode_t> plain_key_of(xkb_keymap* keymap, xkb_keysym_t keysym, std::uint32_t usual_evdev) {
  if (first_level_is(keymap, usual_evdev + kEvdevOffset, keysym)) return usual_evdev + kEvdevOffset;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
    for (int i = 0; i < count; ++i) {
      if (syms[i] == keysym) return code;
    }
  }
  return std::nullopt;
}

// The modifier keys that make up `mask`, or absent when one of its modifiers has no key.
std::optional<std::vector<std::uint32_t>> keys_for_mask(xkb_keymap* keymap, xkb_mod_mask_t mask) {
  std::vector<std::uint32_t> keys;
  for (const ModifierKey& m : kModifierKeys) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, m.modifier);
    if (index == XKB_MOD_INVALID || (mask & (1u << index)) == 0) continue;
    const auto code = plain_key_of(keymap, m.keysym, m.usual_evdev);
    if (!code) return std::nullopt;
    keys.push_back(*code - kEvdevOffset);
    mask &= ~(1u << index);
  }
  if (mask != 0) return std::nullopt;
  return keys;
}

}  // namespace

void SeatKeys::Free::operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }

std::expected<SeatKeys, std::string> SeatKeys::parse(std::string_view keymap_text) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return std::unexpected("cannot make an xkbcommon context");
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(context, keymap_text.data(), keymap_text.size(),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_context_unref(context);
  if (keymap == nullptr) return std::unexpected("the seat's keymap cannot be read");
  SeatKeys keys;
  keys.keymap_.reset(keymap, Free{});
  return keys;
}

std::optional<KeyStroke> SeatKeys::stroke_for(Keysym keysym) const {
  xkb_keymap* keymap = keymap_.get();
  std::optional<KeyStroke> best;
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, 0);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
      if (count != 1 || syms[0] != keysym) continue;
      std::array<xkb_mod_mask_t, 16> masks{};
      const std::size_t found = xkb_keymap_key_get_mods_for_level(keymap, code, 0, level, masks.data(), masks.size());
      for (std::size_t i = 0; i < found; ++i) {
        auto modifiers = keys_for_mask(keymap, masks[i]);
        if (!modifiers) continue;
        if (!best || modifiers->size() < best->modifiers.size()) {
          best = KeyStroke{code - kEvdevOffset, std::move(*modifiers)};
        }
      }
    }
  }
  return best;
}

}  // namespace zelvan::kde

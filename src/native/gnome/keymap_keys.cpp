#include "native/gnome/keymap_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

namespace zelvan::gnome {

struct KeymapKeys::Keymap {
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  // The modifier masks a level may need that we can press a key for, with those keys.
  struct Shift {
    xkb_mod_mask_t mask = 0;
    std::vector<std::uint32_t> keys;  // evdev codes
  };
  std::vector<Shift> shifts;  // none first, then fewer modifiers before more

  Keymap() = default;
  Keymap(const Keymap&) = delete;
  Keymap& operator=(const Keymap&) = delete;
  ~Keymap() {
    if (state != nullptr) xkb_state_unref(state);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }

  // What `keycode` gives with `mask` held in layout `layout`.
  xkb_keysym_t sym(xkb_keycode_t keycode, xkb_mod_mask_t mask, xkb_layout_index_t layout) const {
    xkb_state_update_mask(state, mask, 0, 0, 0, 0, layout);
    return xkb_state_key_get_one_sym(state, keycode);
  }
};

namespace {

// Keys travel as evdev codes, which are XKB keycodes less 8.
constexpr std::uint32_t kEvdevOffset = 8;

// The first keycode whose plain level is `keysym` in layout 0, and the modifiers it sets.
std::optional<std::pair<xkb_keycode_t, xkb_mod_mask_t>> modifier_key(xkb_keymap* keymap, xkb_keysym_t keysym) {
  for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap); k <= xkb_keymap_max_keycode(keymap); ++k) {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, k, 0, 0, &syms) != 1 || syms[0] != keysym) continue;
    xkb_state* s = xkb_state_new(keymap);
    xkb_state_update_key(s, k, XKB_KEY_DOWN);
    const xkb_mod_mask_t mask = xkb_state_serialize_mods(s, static_cast<xkb_state_component>(XKB_STATE_MODS_DEPRESSED |
                                                                                            XKB_STATE_MODS_LATCHED));
    xkb_state_unref(s);
    if (mask != 0) return std::pair{k, mask};
  }
  return std::nullopt;
}

std::expected<KeymapKeys, std::string> failed(const char* why) { return std::unexpected(std::string(why)); }

}  // namespace

std::expected<KeymapKeys, std::string> KeymapKeys::from_text(std::string_view text) {
  auto km = std::make_shared<Keymap>();
  km->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (km->context == nullptr) return failed("cannot make an xkbcommon context");
  const std::string copy(text.substr(0, text.find('\0')));
  km->keymap = xkb_keymap_new_from_string(km->context, copy.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                          XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (km->keymap == nullptr) return failed("the compositor's keymap could not be read");
  km->state = xkb_state_new(km->keymap);
  if (km->state == nullptr) return failed("cannot make an xkbcommon state");
  km->shifts.push_back({0, {}});
  const auto shift = modifier_key(km->keymap, XKB_KEY_Shift_L);
  const auto level3 = modifier_key(km->keymap, XKB_KEY_ISO_Level3_Shift);
  if (shift) km->shifts.push_back({shift->second, {shift->first - kEvdevOffset}});
  if (level3) km->shifts.push_back({level3->second, {level3->first - kEvdevOffset}});
  if (shift && level3) {
    km->shifts.push_back({shift->second | level3->second, {shift->first - kEvdevOffset, level3->first - kEvdevOffset}});
  }
  KeymapKeys keys;
  keys.keymap_ = std::move(km);
  return keys;
}

std::expected<KeymapKeys, std::string> KeymapKeys::from_names(const char* layout, const char* variant) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (context == nullptr) return failed("cannot make an xkbcommon context");
  const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) {
    xkb_context_unref(context);
    return failed("no such layout");
  }
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  auto keys = from_text(text);
  std::free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return keys;
}

std::optional<KeyPress> KeymapKeys::key_for(Keysym keysym) const {
  if (keysym == XKB_KEY_NoSymbol) return std::nullopt;
  const Keymap& km = *keymap_;
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts(km.keymap);
  for (const Keymap::Shift& shift : km.shifts) {
    for (xkb_keycode_t k = xkb_keymap_min_keycode(km.keymap); k <= xkb_keymap_max_keycode(km.keymap); ++k) {
      bool everywhere = layouts > 0;
      for (xkb_layout_index_t layout = 0; layout < layouts && everywhere; ++layout) {
        everywhere = km.sym(k, shift.mask, layout) == keysym;
      }
      if (everywhere) return KeyPress{k - kEvdevOffset, shift.keys};
    }
  }
  return std::nullopt;
}

std::optional<KeyPress> KeymapKeys::key_for_character(char32_t c) const {
  if (auto key = key_for(keysym_for_character(c))) return key;
  const Keysym unicode = unicode_keysym(c);
  if (unicode != keysym_for_character(c)) return key_for(unicode);
  return std::nullopt;
}

}  // namespace zelvan::gnome

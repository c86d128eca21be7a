#include "native/wayland/keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>

namespace zelvan::wayland {
namespace {

constexpr std::uint32_t kFirstSlotKeycode = 14;
constexpr std::uint32_t kLastKeycode = 255;
static_assert(kFirstSlotKeycode + KeySlots::kCapacity - 1 == kLastKeycode);

struct ModifierKey {
  std::uint32_t keycode;
  Keysym keysym;
  const char* real_modifier;
};

// One key per modifier, bound to the real modifier the masks of key_rules.h name.
constexpr std::array<ModifierKey, 5> kModifierKeys{{
    {9, XKB_KEY_Shift_L, "Shift"},
    {10, XKB_KEY_Caps_Lock, "Lock"},
    {11, XKB_KEY_Control_L, "Control"},
    {12, XKB_KEY_Alt_L, "Mod1"},
    {13, XKB_KEY_Super_L, "Mod4"},
}};

std::string keysym_name(Keysym keysym) {
  char name[64];
  if (xkb_keysym_get_name(keysym, name, sizeof name) < 0) return "NoSymbol";
  return name;
}

std::string key_name(std::uint32_t keycode) { return "<K" + std::to_string(keycode) + ">"; }

// Types and actions written out in full, so the keymap needs no XKB data files on the
// compositor's side.
constexpr const char* kTypesAndCompat = R"(  xkb_types "zelvan" {
    type "ONE_LEVEL" {
      modifiers = none;
      level_name[Level1] = "Any";
    };
    type "ALPHABETIC" {
      modifiers = Shift+Lock;
      map[Shift] = Level2;
      map[Lock] = Level2;
      level_name[Level1] = "Base";
      level_name[Level2] = "Caps";
    };
  };
  xkb_compat "zelvan" {
    interpret Shift_L+AnyOf(all) { action = SetMods(modifiers=modMapMods,clearLocks); };
    interpret Control_L+AnyOf(all) { action = SetMods(modifiers=modMapMods,clearLocks); };
    interpret Alt_L+AnyOf(all) { action = SetMods(modifiers=modMapMods,clearLocks); };
    interpret Super_L+AnyOf(all) { action = SetMods(modifiers=modMapMods,clearLocks); };
    interpret Caps_Lock+AnyOf(all) { action = LockMods(modifiers=Lock); };
  };
)";

}  // namespace

std::optional<std::uint32_t> KeySlots::keycode_of(Keysym keysym) const {
  if (keysym == XKB_KEY_NoSymbol) return std::nullopt;
  for (const ModifierKey& m : kModifierKeys) {
    if (m.keysym == keysym) return m.keycode;
  }
  const auto it = std::ranges::find(slots_, keysym);
  if (it == slots_.end()) return std::nullopt;
  return kFirstSlotKeycode + static_cast<std::uint32_t>(it - slots_.begin());
}

bool KeySlots::place(std::span<const Keysym> wanted, std::span<const Keysym> pinned) {
  std::vector<Keysym> missing;
  for (Keysym k : wanted) {
    if (k != XKB_KEY_NoSymbol && !keycode_of(k) && std::ranges::find(missing, k) == missing.end()) {
      missing.push_back(k);
    }
  }
  if (missing.empty()) return true;
  std::vector<Keysym> slots = slots_;
  auto keep = [&](Keysym k) {
    return std::ranges::find(wanted, k) != wanted.end() || std::ranges::find(pinned, k) != pinned.end();
  };
  std::size_t free = kCapacity - slots.size() + static_cast<std::size_t>(std::ranges::count(slots, Keysym{0}));
  // Evict from the oldest slot on, until the missing keysyms fit.
  for (std::size_t i = 0; i < slots.size() && free < missing.size(); ++i) {
    if (slots[i] != 0 && !keep(slots[i])) {
      slots[i] = 0;
      ++free;
    }
  }
  if (free < missing.size()) return false;
  std::size_t next = 0;
  for (Keysym k : missing) {
    while (next < slots.size() && slots[next] != 0) ++next;
    if (next < slots.size()) {
      slots[next] = k;
    } else {
      slots.push_back(k);
    }
  }
  slots_ = std::move(slots);
  changed_ = true;
  return true;
}

std::string KeySlots::keymap_text(std::string_view name) {
  changed_ = false;
  std::string text = "xkb_keymap {\n  xkb_keycodes \"" + std::string(name) + "\" {\n    minimum = 8;\n    maximum = " +
                     std::to_string(kLastKeycode) + ";\n";
  for (const ModifierKey& m : kModifierKeys) {
    text += "    " + key_name(m.keycode) + " = " + std::to_string(m.keycode) + ";\n";
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] == 0) continue;
    const auto code = kFirstSlotKeycode + static_cast<std::uint32_t>(i);
    text += "    " + key_name(code) + " = " + std::to_string(code) + ";\n";
  }
  text += "  };\n";
  text += kTypesAndCompat;
  text += "  xkb_symbols \"zelvan\" {\n";
  for (const ModifierKey& m : kModifierKeys) {
    text += "    key " + key_name(m.keycode) + " { [ " + keysym_name(m.keysym) + " ] };\n";
    text += "    modifier_map " + std::string(m.real_modifier) + " { " + key_name(m.keycode) + " };\n";
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] == 0) continue;
    const Keysym k = slots_[i];
    const Keysym upper = xkb_keysym_to_upper(k);
    const std::string key = key_name(kFirstSlotKeycode + static_cast<std::uint32_t>(i));
    // A lower-case letter gives its capital with Shift, as on a real keyboard (ctrl+shift+a
    // arrives as A); every other keysym is the same at every level.
    if (upper != k) {
      text += "    key " + key + " { type = \"ALPHABETIC\", [ " + keysym_name(k) + ", " +
              keysym_name(upper) + " ] };\n";
    } else {
      text += "    key " + key + " { [ " + keysym_name(k) + " ] };\n";
    }
  }
  text += "  };\n};\n";
  return text;
}

std::string keycodes_name(std::string_view text) {
  constexpr std::string_view kSection = "xkb_keycodes";
  const std::size_t section = text.find(kSection);
  if (section == std::string_view::npos) return "";
  std::string_view rest = text.substr(section + kSection.size());
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t\r\n"), rest.size()));
  if (!rest.starts_with('"')) return "";
  const std::size_t end = rest.find('"', 1);
  if (end == std::string_view::npos) return "";
  return std::string(rest.substr(1, end - 1));
}

}  // namespace zelvan::wayland

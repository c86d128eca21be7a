#include "native/macos/key_strokes.h"

#include "native/macos/key_codes.h"
#include "native/macos/modifier_flags.h"

namespace zelvan::macos {
namespace {

const std::uint16_t kShiftCode = *virtual_key_code(NamedKey::Shift);
const std::uint64_t kShiftFlags = flags_while_down(NamedKey::Shift);

}  // namespace

KeyStroke named_key_stroke(std::uint16_t code) { return {code, false, false}; }

KeyStroke character_stroke(const KeyMatch& match, bool shift_down) {
  return {match.code, match.shifted && !shift_down, is_keypad_key(match.code)};
}

std::uint64_t added_shift_flags(const KeyStroke& stroke) {
  return stroke.adds_shift ? kShiftFlags : 0;
}

std::vector<KeyEvent> stroke_events(const KeyStroke& stroke, bool down, std::uint64_t flags) {
  const std::uint64_t with_shift = flags | added_shift_flags(stroke);
  const KeyEvent key{stroke.code, down, with_shift | (stroke.keypad ? kFlagNumericPad : 0)};
  if (!stroke.adds_shift) return {key};
  // The Shift event shows its own effect: its down already holds Shift, its up no longer does.
  if (down) return {{kShiftCode, true, with_shift}, key};
  return {key, {kShiftCode, false, flags}};
}

}  // namespace zelvan::macos

#include "native/x11/keysyms.h"

#include <algorithm>
#include <cstdlib>

namespace zelvan::x11 {
namespace {

bool contains(const std::vector<Keycode>& codes, Keycode code) { return std::ranges::find(codes, code) != codes.end(); }

// The core protocol's upper case for a keysym in Latin-1; other keysyms have none here.
Keysym latin1_upper(Keysym ks) {
  if (ks >= 'a' && ks <= 'z') return ks - 0x20;
  if (ks >= 0xe0 && ks <= 0xfe && ks != 0xf7) return ks - 0x20;
  return ks;
}

struct Levels {
  Keysym plain = kNoSymbol;
  Keysym shifted = kNoSymbol;
};

// The plain and shifted keysym of `code` in `group` as the core protocol reads them: a key
// without a second group has its first one in every group, and a key with no shifted
// keysym shifts to the upper case of its letter.
Levels levels_of(const KeyboardMap& map, Keycode code, unsigned group) {
  const unsigned first_column = group == 1 && map.keysyms_per_keycode >= 4 ? 2 : 0;
  Levels levels{map.at(code, first_column), map.at(code, first_column + 1)};
  if (levels.plain == kNoSymbol && levels.shifted == kNoSymbol && first_column != 0) {
    levels = {map.at(code, 0), map.at(code, 1)};
  }
  if (levels.shifted == kNoSymbol) levels.shifted = latin1_upper(levels.plain);
  return levels;
}

}  // namespace

Keysym KeyboardMap::at(Keycode code, unsigned column) const {
  if (code < min_keycode || column >= keysyms_per_keycode) return kNoSymbol;
  const std::size_t index = std::size_t{static_cast<std::size_t>(code - min_keycode)} * keysyms_per_keycode + column;
  return index < keysyms.size() ? keysyms[index] : kNoSymbol;
}

std::vector<Keysym> KeyboardMap::row(Keycode code) const {
  std::vector<Keysym> out;
  for (unsigned column = 0; column < keysyms_per_keycode; ++column) out.push_back(at(code, column));
  return out;
}

void KeyboardMap::set_row(Keycode code, const std::vector<Keysym>& row) {
  if (code < min_keycode) return;
  const std::size_t first = std::size_t{static_cast<std::size_t>(code - min_keycode)} * keysyms_per_keycode;
  for (unsigned column = 0; column < keysyms_per_keycode && first + column < keysyms.size(); ++column) {
    keysyms[first + column] = column < row.size() ? row[column] : kNoSymbol;
  }
}

unsigned group_of_state(std::uint16_t state) { return (state >> 13) & 3u; }

std::optional<KeyChoice> find_key(const KeyboardMap& map, Keysym keysym, unsigned group) {
  if (keysym == kNoSymbol) return std::nullopt;
  const Keysym legacy = legacy_keysym(keysym);
  const auto types = [&](Keysym on_key) { return on_key == keysym || on_key == legacy; };
  std::optional<KeyChoice> shifted;
  for (std::size_t i = 0; i < map.keycode_count(); ++i) {
    const auto code = static_cast<Keycode>(map.min_keycode + i);
    if (contains(map.borrowed_by_others, code)) continue;
    const Levels levels = levels_of(map, code, group);
    if (types(levels.plain)) return KeyChoice{code, false};
    if (types(levels.shifted) && !shifted) shifted = KeyChoice{code, true};
  }
  return shifted;
}

std::optional<NamedKey> named_key_pressed_for(const KeyboardMap& map, Keysym keysym, unsigned group) {
  const std::optional<KeyChoice> choice = find_key(map, keysym, group);
  if (!choice) return std::nullopt;
  return named_key_of_keysym(levels_of(map, choice->keycode, group).plain);
}

std::vector<Keycode> spare_keycodes(const KeyboardMap& map) {
  std::vector<Keycode> spare;
  for (std::size_t i = map.keycode_count(); i-- > 0;) {
    const auto code = static_cast<Keycode>(map.min_keycode + i);
    const auto row = map.row(code);
    const bool empty = std::ranges::all_of(row, [](Keysym ks) { return ks == kNoSymbol; });
    if (empty && !contains(map.modifier_keycodes, code) && !contains(map.borrowed_by_others, code)) {
      spare.push_back(code);
    }
  }
  return spare;
}

std::vector<RowRun> row_runs(const KeyboardMap& map, std::vector<Keycode> codes) {
  std::ranges::sort(codes);
  const auto [first_duplicate, end] = std::ranges::unique(codes);
  codes.erase(first_duplicate, end);
  std::vector<RowRun> runs;
  for (Keycode code : codes) {
    if (runs.empty() || runs.back().first + runs.back().count != code) runs.push_back({code, 0, {}});
    const auto row = map.row(code);
    runs.back().keysyms.insert(runs.back().keysyms.end(), row.begin(), row.end());
    ++runs.back().count;
  }
  return runs;
}

ButtonClicks scroll_clicks(ScrollAxis axis, std::int32_t lines) {
  const bool vertical = axis == ScrollAxis::vertical;
  const std::uint8_t forward = vertical ? 5 : 7;
  const std::uint8_t backward = vertical ? 4 : 6;
  const auto count = static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(lines)));
  return {lines > 0 ? forward : backward, count};
}

}  // namespace zelvan::x11

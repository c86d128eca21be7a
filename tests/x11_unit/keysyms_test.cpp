#include "native/x11/keysyms.h"

#include <gtest/gtest.h>

namespace zelvan::x11 {
namespace {

// A small map in the shape Xvfb's default US map has: four columns per keycode.
KeyboardMap us_like_map() {
  KeyboardMap map;
  map.min_keycode = 8;
  map.keysyms_per_keycode = 4;
  map.keysyms.assign(std::size_t{12} * 4, kNoSymbol);
  map.set_row(10, {'1', '!', '1', '!'});
  map.set_row(11, {'=', '+', '=', '+'});
  map.set_row(12, {'a', 'A', 'a', 'A'});
  map.set_row(13, {'b'});                 // no shifted keysym: shifts to the upper case
  map.set_row(14, {kShiftL});
  map.set_row(15, {',', '<'});
  map.set_row(16, {'<', '>'});            // '<' also plain on another key
  map.set_row(17, {0xff0d});              // Return
  // 8, 9, 18 and 19 stay empty; 19 is bound to a modifier.
  map.modifier_keycodes = {14, 19};
  return map;
}

TEST(FindKey, PrefersThePlainLevelThenTheLowestKeycode) {
  const KeyboardMap map = us_like_map();
  struct Case {
    Keysym keysym;
    std::optional<KeyChoice> expected;
  };
  const Case cases[] = {
      {'a', KeyChoice{12, false}},
      {'A', KeyChoice{12, true}},
      {'+', KeyChoice{11, true}},
      {'!', KeyChoice{10, true}},
      {'B', KeyChoice{13, true}},  // implied upper case
      {'<', KeyChoice{16, false}},  // plain on 16 beats shifted on 15
      {0xff0d, KeyChoice{17, false}},
      {kShiftL, KeyChoice{14, false}},
      {0xe9, std::nullopt},  // é: no key
      {kNoSymbol, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_key(map, c.keysym), c.expected) << c.keysym;
}

TEST(FindKey, LooksInTheActiveGroup) {
  KeyboardMap map = us_like_map();
  map.set_row(12, {'a', 'A', 0x6c6, 0x6e6});  // a A, Cyrillic ef EF
  map.set_row(10, {'1', '!'});               // one group only: the same in every group
  EXPECT_EQ(find_key(map, 0x6c6, 1), (KeyChoice{12, false}));
  EXPECT_EQ(find_key(map, 0x6e6, 1), (KeyChoice{12, true}));
  EXPECT_EQ(find_key(map, 'a', 1), std::nullopt);  // 'a' is not on any key in group 2
  EXPECT_EQ(find_key(map, '!', 1), (KeyChoice{10, true}));
  EXPECT_EQ(find_key(map, 0x6c6, 0), std::nullopt);
  EXPECT_EQ(group_of_state(0x2000 | 0x1), 1u);
  EXPECT_EQ(group_of_state(0x4), 0u);
}

// Pressing a character presses its key, whatever level the character sits at: the named
// key is the one on that key's plain level in the active group.
TEST(NamedKeyPressedFor, ThePlainLevelOfTheCharactersKey) {
  KeyboardMap map;
  map.min_keycode = 8;
  map.keysyms_per_keycode = 4;
  map.keysyms.assign(std::size_t{7} * 4, kNoSymbol);
  map.set_row(8, {0xff08, 0xa7});                 // BackSpace, section; no second group
  map.set_row(9, {0xffff, 0xb0, 0x6c6, 0x6e6});   // Delete, degree; group 2: Cyrillic ze
  map.set_row(10, {'a', 'A', 'a', 'A'});
  map.set_row(11, {' '});
  map.set_row(12, {0xff0d});                      // Return
  map.set_row(13, {'q', 'Q', 0xffff, 0xb1});      // group 2: Delete, plus-minus
  map.set_row(14, {0xff08, 0x6d0});               // BackSpace, Cyrillic pe by its legacy keysym
  const struct {
    Keysym keysym;
    unsigned group;
    std::optional<NamedKey> key;
  } cases[] = {
      {0xa7, 0, NamedKey::Backspace},
      {0xff08, 0, NamedKey::Backspace},
      {0xb0, 0, NamedKey::ForwardDelete},
      {0xa7, 1, NamedKey::Backspace},  // a key without a second group has its first in both
      {0x6c6, 1, std::nullopt},        // Delete's key types ze in group 2
      {0xb0, 1, std::nullopt},
      {0xb1, 1, NamedKey::ForwardDelete},
      {0xb1, 0, std::nullopt},
      {0xff0d, 0, NamedKey::Return},
      {' ', 0, NamedKey::Space},
      {'a', 0, std::nullopt},
      {'A', 0, std::nullopt},
      {0x0100ac00, 0, std::nullopt},  // on no key: typed on a borrowed keycode
      {0x0100043f, 0, NamedKey::Backspace},  // п, found as the layout carries it
      {kNoSymbol, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(named_key_pressed_for(map, c.keysym, c.group), c.key)
        << std::hex << c.keysym << " in group " << c.group;
  }
}

// Layouts of scripts older than Unicode keysyms (ru, gr) carry the legacy keysyms: a
// character is typed with such a key rather than with a borrowed keycode.
TEST(FindKey, FindsACharacterByItsUnicodeOrItsLegacyKeysym) {
  KeyboardMap map = us_like_map();
  map.keysyms.resize(std::size_t{13} * 4, kNoSymbol);
  map.set_row(8, {0x6d0, 0x6f0});                // Cyrillic pe PE, as ru has them
  map.set_row(9, {0x7e1, 0x7c1, 0x6d2, 0x6f2});  // Greek alpha ALPHA; group 2: Cyrillic er ER
  map.set_row(15, {',', 0x6c6});                 // Cyrillic ef at a shifted level …
  map.set_row(18, {0x01000444, 0x01000444});     // … and ф on a borrowed keycode
  map.set_row(20, {0xff08});                     // BackSpace
  struct Case {
    Keysym keysym;
    unsigned group;
    std::optional<KeyChoice> expected;
  };
  const Case cases[] = {
      {0x0100043f, 0, KeyChoice{8, false}},  // п
      {0x0100041f, 0, KeyChoice{8, true}},   // П
      {0x6d0, 0, KeyChoice{8, false}},       // the legacy keysym itself, as a key names it
      {0x010003b1, 0, KeyChoice{9, false}},  // α
      {0x01000391, 0, KeyChoice{9, true}},   // Α
      {0x01000440, 1, KeyChoice{9, false}},  // р in the second group
      {0x01000440, 0, std::nullopt},
      {0x01000444, 0, KeyChoice{18, false}},  // ф: the plain level wins, in either form
      {0x0100c548, 0, std::nullopt},          // 안 has no legacy keysym and no key
      // A control character is typed as itself, not as the function key xkbcommon names it by.
      {0x01000008, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_key(map, c.keysym, c.group), c.expected) << std::hex << c.keysym;
}

TEST(SpareKeycodes, AreEmptyUnboundKeycodesHighestFirst) {
  EXPECT_EQ(spare_keycodes(us_like_map()), (std::vector<Keycode>{18, 9, 8}));
}

TEST(SpareKeycodes, ARowWrittenAndClearedAgainIsSpareAgain) {
  KeyboardMap map = us_like_map();
  map.set_row(18, {0x0100c548, 0x0100c548});
  EXPECT_EQ(find_key(map, 0x0100c548), (KeyChoice{18, false}));
  EXPECT_EQ(spare_keycodes(map), (std::vector<Keycode>{9, 8}));
  map.set_row(18, {});
  EXPECT_EQ(spare_keycodes(map), (std::vector<Keycode>{18, 9, 8}));
}

TEST(BorrowedByOthers, AreNeitherKeysToPressNorSpare) {
  KeyboardMap map = us_like_map();
  map.set_row(18, {0x0100c548, 0x0100c548});  // another process's 안
  map.set_row(9, {0xe9, 0xe9});               // … and its é, where a key of ours has é too
  map.set_row(16, {0xe9, 0xc9});
  map.borrowed_by_others = {18, 9, 8};
  EXPECT_EQ(find_key(map, 0x0100c548), std::nullopt);
  EXPECT_EQ(find_key(map, 0xe9), (KeyChoice{16, false}));
  EXPECT_EQ(spare_keycodes(map), (std::vector<Keycode>{}));
}

TEST(RowRuns, OneRunPerStretchOfConsecutiveKeycodes) {
  KeyboardMap map = us_like_map();
  map.set_row(8, {1, 2});
  map.set_row(9, {3});
  struct Case {
    std::vector<Keycode> codes;
    std::vector<RowRun> expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{12}, {{12, 1, {'a', 'A', 'a', 'A'}}}},
      {{9, 8, 10, 9},  // any order, repeats once
       {{8, 3, {1, 2, 0, 0, 3, 0, 0, 0, '1', '!', '1', '!'}}}},
      {{18, 8, 14}, {{8, 1, {1, 2, 0, 0}}, {14, 1, {kShiftL, 0, 0, 0}}, {18, 1, {0, 0, 0, 0}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(row_runs(map, c.codes), c.expected) << c.codes.size();
}

TEST(ScrollClicks, MapWheelsToButtons) {
  using V = ButtonClicks;
  EXPECT_EQ(scroll_clicks(ScrollAxis::vertical, 3), (V{5, 3}));     // content down
  EXPECT_EQ(scroll_clicks(ScrollAxis::vertical, -2), (V{4, 2}));    // content up
  EXPECT_EQ(scroll_clicks(ScrollAxis::horizontal, 2), (V{7, 2}));   // right
  EXPECT_EQ(scroll_clicks(ScrollAxis::horizontal, -4), (V{6, 4}));  // left
  EXPECT_EQ(scroll_clicks(ScrollAxis::vertical, 0).count, 0u);
  EXPECT_EQ(scroll_clicks(ScrollAxis::vertical, INT32_MIN), (V{4, 2147483648u}));
}

}  // namespace
}  // namespace zelvan::x11

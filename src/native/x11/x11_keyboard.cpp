#include "native/x11/x11_keyboard.h"

#include <algorithm>
#include <thread>

namespace zelvan::x11 {
namespace {

// How long a remapped keycode keeps its keysym after its last event. A client reads the new
// map when it handles the MappingNotify that precedes the key event; changing the map again
// before it has done so would make it see the wrong character.
constexpr auto kSettleTime = std::chrono::milliseconds(50);

}  // namespace

std::expected<void, std::string> Keyboard::refresh(const Session& session) {
  const xcb_setup_t* setup = xcb_get_setup(session.conn);
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  auto keys_cookie = xcb_get_keyboard_mapping(session.conn, setup->min_keycode, count);
  auto mods_cookie = xcb_get_modifier_mapping(session.conn);
  auto pointer_cookie = xcb_query_pointer(session.conn, session.root);
  auto keys = wait_reply(session, xcb_get_keyboard_mapping_reply, keys_cookie);
  auto mods = wait_reply(session, xcb_get_modifier_mapping_reply, mods_cookie);
  auto pointer = wait_reply(session, xcb_query_pointer_reply, pointer_cookie);
  if (!keys) return std::unexpected(keys.error());
  if (!mods) return std::unexpected(mods.error());
  if (!pointer) return std::unexpected(pointer.error());
  state_ = (*pointer)->mask;

  KeyboardMap map;
  map.min_keycode = setup->min_keycode;
  map.keysyms_per_keycode = (*keys)->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys->get());
  map.keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(keys->get()));
  const xcb_keycode_t* mod_codes = xcb_get_modifier_mapping_keycodes(mods->get());
  for (int i = 0; i < xcb_get_modifier_mapping_keycodes_length(mods->get()); ++i) {
    if (mod_codes[i] != 0) map.modifier_keycodes.push_back(mod_codes[i]);
  }
  map_ = std::move(map);

  // Borrowed codes belong to the server they were borrowed on, and only while the map still
  // shows what we wrote there.
  if (generation_ != session.generation) {
    borrowed_.clear();
    generation_ = session.generation;
  }
  // The server may copy group 1 into the other groups, so only group 1 is compared.
  std::erase_if(borrowed_, [&](const Borrowed& b) {
    const Keysym shifted = map_.at(b.code, 1);
    return map_.at(b.code, 0) != b.keysym || (shifted != b.keysym && shifted != kNoSymbol);
  });
  return {};
}

std::expected<KeyChoice, std::string> Keyboard::key_for(const Session& session, Keysym keysym) {
  if (auto choice = find_key(map_, keysym, group_of_state(state_))) return *choice;
  return borrow(session, keysym);
}

std::expected<KeyChoice, std::string> Keyboard::borrow(const Session& session, Keysym keysym) {
  auto same = std::ranges::find(borrowed_, keysym, &Borrowed::keysym);
  if (same != borrowed_.end()) return KeyChoice{same->code, false};

  Borrowed chosen{.keysym = keysym, .last_event = {}};
  const auto spare = spare_keycodes(map_);
  if (!spare.empty()) {
    chosen.code = spare.front();
  } else {
    // Every spare is on loan: take back the one idle longest.
    auto oldest = borrowed_.end();
    for (auto it = borrowed_.begin(); it != borrowed_.end(); ++it) {
      if (it->held == 0 && (oldest == borrowed_.end() || it->last_event < oldest->last_event)) oldest = it;
    }
    if (oldest == borrowed_.end()) {
      return std::unexpected("no free keycode on X display " + session.display_name);
    }
    wait_until_settled(session, *oldest);
    chosen.code = oldest->code;
    borrowed_.erase(oldest);
  }
  if (!write_row(session, chosen.code, borrowed_row(keysym))) {
    return std::unexpected("X display " + session.display_name + " refused a keyboard map change");
  }
  chosen.last_event = std::chrono::steady_clock::now();
  borrowed_.push_back(chosen);
  return KeyChoice{chosen.code, false};
}

void Keyboard::note_event(Keycode code, bool down) {
  auto it = std::ranges::find(borrowed_, code, &Borrowed::code);
  if (it == borrowed_.end()) return;
  it->last_event = std::chrono::steady_clock::now();
  it->held = std::max(0, it->held + (down ? 1 : -1));
}

void Keyboard::give_back_idle(const Session& session) {
  if (generation_ != session.generation) return;
  const std::vector<Keysym> empty(map_.keysyms_per_keycode, kNoSymbol);
  std::erase_if(borrowed_, [&](const Borrowed& b) {
    if (b.held > 0) return false;
    wait_until_settled(session, b);
    write_row(session, b.code, empty);
    return true;
  });
}

void Keyboard::wait_until_settled(const Session& session, const Borrowed& borrowed) const {
  // Key events still in our output buffer have not reached any client yet.
  sync(session);
  std::this_thread::sleep_until(borrowed.last_event + kSettleTime);
}

// Both levels of group 1 carry the keysym, so a held Shift or Lock does not change it.
std::vector<Keysym> Keyboard::borrowed_row(Keysym keysym) const {
  std::vector<Keysym> row(map_.keysyms_per_keycode, kNoSymbol);
  for (std::size_t i = 0; i < row.size() && i < 2; ++i) row[i] = keysym;
  return row;
}

bool Keyboard::write_row(const Session& session, Keycode code, const std::vector<Keysym>& row) {
  if (row.empty()) return false;
  auto cookie = xcb_change_keyboard_mapping_checked(session.conn, 1, code,
                                                    static_cast<std::uint8_t>(row.size()), row.data());
  if (!check_request(session, cookie)) return false;
  map_.set_row(code, row);
  return true;
}

}  // namespace zelvan::x11

#include "support/event_log.h"

#include <array>

#include "common/unicode.h"

namespace zelvan::testing {
namespace {

constexpr std::array<const char*, 44> kNamedKeyNames{
    "Control", "Option", "Shift", "Command", "CapsLock", "Return", "Tab", "Escape", "Space",
    "Backspace", "ForwardDelete", "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "Home",
    "End", "PageUp", "PageDown", "Insert", "PrintScreen", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "VolumeUp",
    "VolumeDown", "Mute",
};
static_assert(kNamedKeyNames.size() == static_cast<std::size_t>(NamedKey::Mute) + 1);

const char* button_text(MouseButton button) {
  switch (button) {
    case MouseButton::left: return "left";
    case MouseButton::right: return "right";
    case MouseButton::middle: return "middle";
  }
  return "?";
}

std::string move_text(const std::optional<MouseButton>& dragging) {
  if (!dragging) return "move";
  return std::string(button_text(*dragging)) + "_drag";
}

std::string point(std::int32_t x, std::int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

}  // namespace

std::string key_name(const InputKey& key) {
  if (const NamedKey* named = std::get_if<NamedKey>(&key)) {
    return kNamedKeyNames.at(static_cast<std::size_t>(*named));
  }
  return encode_utf8(std::u32string(1, std::get<char32_t>(key)));
}

std::string describe(const PostedEvent& e) {
  using Kind = PostedEvent::Kind;
  switch (e.kind) {
    case Kind::pointer_move: return move_text(e.dragging) + " " + point(e.x, e.y);
    case Kind::mouse_button:
      return std::string(button_text(e.button)) + (e.down ? " down " : " up ") + std::to_string(e.click_count);
    case Kind::scroll:
      return std::string("scroll ") + (e.axis == ScrollAxis::vertical ? "v " : "h ") + std::to_string(e.lines);
    case Kind::key: return (e.down ? "v " : "^ ") + key_name(*e.key);
    case Kind::media_key: return std::string("media ") + (e.down ? "v " : "^ ") + key_name(*e.key);
    case Kind::text: return "text " + encode_utf8(e.text);
  }
  return "?";
}

std::string keyboard_text(const PostedEvent& event) {
  std::string text;
  for (const InputKey& key : event.held) text += (text.empty() ? "" : "+") + key_name(key);
  if (event.caps_lock) text += text.empty() ? "caps" : " caps";
  return text;
}

std::vector<std::string> describe(const std::vector<PostedEvent>& events) {
  std::vector<std::string> lines;
  for (const PostedEvent& e : events) lines.push_back(describe(e));
  return lines;
}

}  // namespace zelvan::testing

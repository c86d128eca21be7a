// A test-only driver for the X11 desktop: reads one command per line on stdin, calls the
// matching Desktop or InputBackend operation and answers with tab-separated lines, the last
// of which is "ok" or "err\t{text}". One process keeps one Desktop, so reconnects can be seen.
//
//   ids | displays | capture ID PATH | windows | front ID
//   open | close | pointer | buttons
//   move X Y | button left|right|middle down|up | scroll W1 [W2]
//   key NAME|U+HEX down|up | media NAME down|up | text HEX-UTF8
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "native/platform.h"

namespace {

using zelvan::InputKey;
using zelvan::NamedKey;

const std::map<std::string, NamedKey>& named_keys() {
  static const std::map<std::string, NamedKey> keys = {
      {"Control", NamedKey::Control}, {"Option", NamedKey::Option},
      {"Shift", NamedKey::Shift}, {"Command", NamedKey::Command},
      {"CapsLock", NamedKey::CapsLock}, {"Return", NamedKey::Return},
      {"Tab", NamedKey::Tab}, {"Escape", NamedKey::Escape},
      {"Space", NamedKey::Space}, {"Backspace", NamedKey::Backspace},
      {"ForwardDelete", NamedKey::ForwardDelete}, {"UpArrow", NamedKey::UpArrow},
      {"DownArrow", NamedKey::DownArrow}, {"LeftArrow", NamedKey::LeftArrow},
      {"RightArrow", NamedKey::RightArrow}, {"Home", NamedKey::Home},
      {"End", NamedKey::End}, {"PageUp", NamedKey::PageUp},
      {"PageDown", NamedKey::PageDown}, {"F1", NamedKey::F1},
      {"F5", NamedKey::F5}, {"F13", NamedKey::F13}, {"F20", NamedKey::F20},
      {"VolumeUp", NamedKey::VolumeUp}, {"VolumeDown", NamedKey::VolumeDown},
      {"Mute", NamedKey::Mute},
  };
  return keys;
}

std::optional<InputKey> parse_key(const std::string& word) {
  if (word.rfind("U+", 0) == 0) return InputKey{static_cast<char32_t>(std::stoul(word.substr(2), nullptr, 16))};
  auto it = named_keys().find(word);
  if (it == named_keys().end()) return std::nullopt;
  return InputKey{it->second};
}

std::u16string utf16_from_hex_utf8(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  std::u16string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const int n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1f) : n == 3 ? (b & 0x0f) : (b & 0x07);
    for (int k = 1; k < n && i + k < bytes.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3f);
    i += static_cast<std::size_t>(n);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xd800 + (cp >> 10));
      out += static_cast<char16_t>(0xdc00 + (cp & 0x3ff));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

class Driver {
 public:
  // Returns the answer lines, "ok" or "err\t…" last.
  std::string run(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    std::ostringstream out;
    const std::string failure = dispatch(command, in, out);
    return out.str() + (failure.empty() ? "ok" : "err\t" + failure);
  }

 private:
  std::string dispatch(const std::string& command, std::istringstream& in, std::ostringstream& out) {
    if (command == "ids") {
      auto ids = desktop_->active_display_ids();
      if (!ids) return ids.error();
      for (auto id : *ids) out << "id\t" << id << "\n";
    } else if (command == "displays") {
      auto displays = desktop_->list_displays();
      if (!displays) return displays.error();
      for (const auto& d : *displays) {
        out << "display\t" << d.index << '\t' << d.name << '\t' << d.x << '\t' << d.y << '\t' << d.width
            << '\t' << d.height << '\t' << d.physical_width << '\t' << d.physical_height << '\t'
            << d.scale_factor << '\t' << d.is_primary << "\n";
      }
    } else if (command == "capture") {
      std::uint32_t id = 0;
      std::string path;
      in >> id >> path;
      auto image = desktop_->capture_display(id);
      if (!image) return image.error();
      std::ofstream file(path, std::ios::binary);
      file.write(reinterpret_cast<const char*>(image->pixels.data()),
                 static_cast<std::streamsize>(std::size_t{image->width} * image->height * 4));
      out << "image\t" << image->width << '\t' << image->height << "\n";
    } else if (command == "windows") {
      auto windows = desktop_->enumerate_windows();
      if (!windows) return windows.error();
      for (const auto& w : *windows) {
        out << "window\t" << w.id << '\t' << w.pid << '\t' << w.x << '\t' << w.y << '\t' << w.width << '\t'
            << w.height << '\t' << w.minimized << '\t' << w.focused << '\t' << w.app << '\t' << w.title << "\n";
      }
    } else if (command == "front") {
      zelvan::WindowRecord record;
      in >> record.id;
      auto done = desktop_->bring_app_to_front(record);
      if (!done) return done.error();
    } else if (command == "open") {
      auto input = desktop_->open_input();
      if (!input) return input.error();
      input_ = std::move(*input);
    } else if (command == "close") {
      input_.reset();
    } else if (!input_) {
      return "no input open";
    } else {
      return dispatch_input(command, in, out);
    }
    return {};
  }

  std::string dispatch_input(const std::string& command, std::istringstream& in, std::ostringstream& out) {
    bool posted = true;
    if (command == "pointer") {
      auto at = input_->pointer_location();
      out << "pointer\t" << at.x << '\t' << at.y << "\n";
    } else if (command == "buttons") {
      out << "buttons\t" << input_->pressed_buttons() << "\n";
    } else if (command == "move") {
      std::int32_t x = 0, y = 0;
      in >> x >> y;
      posted = input_->post_pointer_move(x, y, zelvan::PointerMoveKind::moved, 0);
    } else if (command == "button") {
      std::string name, direction;
      in >> name >> direction;
      const auto button = name == "right"    ? zelvan::MouseButton::right
                          : name == "middle" ? zelvan::MouseButton::middle
                                             : zelvan::MouseButton::left;
      posted = input_->post_mouse_button(button, direction == "down", 1, input_->pointer_location(), 0);
    } else if (command == "scroll") {
      std::int32_t wheel1 = 0;
      in >> wheel1;
      std::optional<std::int32_t> wheel2;
      if (std::int32_t w2 = 0; in >> w2) wheel2 = w2;
      posted = input_->post_scroll_lines(wheel1, wheel2, 0);
    } else if (command == "key" || command == "media") {
      std::string name, direction;
      in >> name >> direction;
      auto key = parse_key(name);
      if (!key) return "unknown key " + name;
      posted = command == "key" ? input_->post_key(*key, 0, direction == "down", 0)
                                : input_->post_media_key(std::get<NamedKey>(*key), direction == "down", 0);
    } else if (command == "text") {
      std::string hex;
      in >> hex;
      posted = input_->post_unicode_string(utf16_from_hex_utf8(hex));
    } else {
      return "unknown command " + command;
    }
    return posted ? "" : "post failed";
  }

  std::unique_ptr<zelvan::Desktop> desktop_ = zelvan::make_platform_desktop();
  std::unique_ptr<zelvan::InputBackend> input_;
};

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  Driver driver;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::cout << driver.run(line) << std::endl;
  }
  return 0;
}

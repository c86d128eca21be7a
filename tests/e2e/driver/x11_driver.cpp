// A test-only driver for the X11 desktop: reads one command per line on stdin, calls the
// matching Desktop or InputBackend operation and answers with tab-separated lines, the last
// of which is "ok" or "err\t{text}". One process keeps one Desktop, so reconnects can be seen.
//
//   ids | displays | capture ID PATH | windows | front ID
//   open | close | pointer | buttons
//   move X Y | button left|right|middle down|up | scroll v|h LINES
//   key NAME|U+HEX down|up | media NAME down|up | text HEX-UTF8 | named U+HEX
//
// A text cut short answers "err\t{why} ({n} sent)".
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/unicode.h"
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

// The driver's name of a named key, "none" without one.
std::string name_of(std::optional<NamedKey> key) {
  if (!key) return "none";
  for (const auto& [name, named] : named_keys()) {
    if (named == *key) return name;
  }
  return "unnamed";
}

std::u32string scalars_from_hex_utf8(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return zelvan::decode_utf8(bytes);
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
        out << "display\t" << d.index << '\t' << d.name << '\t' << d.bounds.x << '\t' << d.bounds.y
            << '\t' << d.bounds.width << '\t' << d.bounds.height << '\t' << d.physical_width << '\t'
            << d.physical_height << '\t' << d.scale_factor << '\t' << d.is_primary << "\n";
      }
    } else if (command == "capture") {
      std::uint32_t id = 0;
      std::string path;
      in >> id >> path;
      auto image = desktop_->capture_display(id);
      if (!image) return image.error();
      // The rows may still be arriving: read none before the capture says they are in.
      while (image->more_rows) {
        auto rows = image->more_rows();
        if (!rows) return rows.error();
        if (*rows == image->height) break;
      }
      // Written as packed R,G,B,A rows, the same for every pixel order the capture has.
      std::ofstream file(path, std::ios::binary);
      const int red = image->order == zelvan::PixelOrder::bgrx ? 2 : 0;
      std::vector<char> row(std::size_t{image->width} * 4);
      for (std::size_t y = 0; y < image->height; ++y) {
        const std::uint8_t* in = image->bytes.data() + y * image->row_bytes;
        for (std::size_t x = 0; x < image->width; ++x) {
          row[x * 4] = static_cast<char>(in[x * 4 + red]);
          row[x * 4 + 1] = static_cast<char>(in[x * 4 + 1]);
          row[x * 4 + 2] = static_cast<char>(in[x * 4 + 2 - red]);
          row[x * 4 + 3] = static_cast<char>(in[x * 4 + 3]);
        }
        file.write(row.data(), static_cast<std::streamsize>(row.size()));
      }
      out << "image\t" << image->width << '\t' << image->height << "\n";
    } else if (command == "windows") {
      auto windows = desktop_->enumerate_windows();
      if (!windows) return windows.error();
      for (const auto& w : *windows) {
        out << "window\t" << w.id << '\t' << w.pid << '\t' << w.bounds.x << '\t' << w.bounds.y
            << '\t' << w.bounds.width << '\t' << w.bounds.height << '\t' << w.minimized << '\t'
            << w.focused << '\t' << w.app << '\t' << w.title << "\n";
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
    // The driver holds no keys of its own account; the X server knows what is down.
    const zelvan::KeyboardState keyboard{};
    zelvan::PostOutcome posted;
    if (command == "pointer") {
      auto at = input_->pointer_location();
      out << "pointer\t" << at.x << '\t' << at.y << "\n";
    } else if (command == "buttons") {
      out << "buttons\t" << input_->pressed_buttons() << "\n";
    } else if (command == "move") {
      std::int32_t x = 0, y = 0;
      in >> x >> y;
      posted = input_->post_pointer_move({x, y}, std::nullopt, keyboard);
    } else if (command == "button") {
      std::string name, direction;
      in >> name >> direction;
      const auto button = name == "right"    ? zelvan::MouseButton::right
                          : name == "middle" ? zelvan::MouseButton::middle
                                             : zelvan::MouseButton::left;
      posted = input_->post_mouse_button(button, direction == "down", 1, input_->pointer_location(), keyboard);
    } else if (command == "scroll") {
      std::string axis;
      std::int32_t lines = 0;
      in >> axis >> lines;
      posted = input_->post_scroll(axis == "h" ? zelvan::ScrollAxis::horizontal : zelvan::ScrollAxis::vertical,
                                   lines, keyboard);
    } else if (command == "key" || command == "media") {
      std::string name, direction;
      in >> name >> direction;
      auto key = parse_key(name);
      if (!key) return "unknown key " + name;
      posted = command == "key" ? input_->post_key(*key, direction == "down", keyboard)
                                : input_->post_media_key(std::get<NamedKey>(*key), direction == "down");
    } else if (command == "named") {
      std::string word;
      in >> word;
      auto key = parse_key(word);
      if (!key || !std::holds_alternative<char32_t>(*key)) return "not a character " + word;
      out << "named\t" << name_of(input_->named_key_for(std::get<char32_t>(*key))) << "\n";
    } else if (command == "text") {
      std::string hex;
      in >> hex;
      auto typed = input_->post_text(scalars_from_hex_utf8(hex));
      if (!typed) return typed.error().why + " (" + std::to_string(typed.error().sent) + " sent)";
    } else {
      return "unknown command " + command;
    }
    return posted ? "" : posted.error();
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

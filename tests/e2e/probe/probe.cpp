// A test X client: one window with a known title that logs, as JSON lines on stdout, every
// key, button, motion and focus event it receives, with the keysym and text the key map of
// that moment gives. Reads commands on stdin: "state" reports the keys and buttons the server
// holds down, "grab" and "ungrab" take and give back a server grab (so the server handles no
// other client meanwhile) and answer "grabbed" and "ungrabbed" once the server has done so,
// "focus none", "focus pointer-root", "focus root" and "focus window" give the input focus
// to that (the window is this one) and answer "focus_set" once the server has done so, and
// "quit" ends it.
//
//   x11-probe --title TEXT [--geometry WxH+X+Y] [--pattern] [--focus] [--dock]
//
// --pattern fills the window with four coloured squares (see kSquares); --focus gives the
// window the input focus itself (for servers without a window manager); --dock marks it as a
// panel (_NET_WM_WINDOW_TYPE_DOCK).
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "probe_output.h"

namespace {

using probe_output::emit;
using probe_output::json_string;
using probe_output::kSquares;
using probe_output::Square;

struct Options {
  std::string title = "zelvan probe";
  int width = 400, height = 300, x = 0, y = 0;
  bool pattern = false;
  bool focus = false;
  bool dock = false;
};

struct Keymap {
  xcb_keycode_t min = 8;
  int per = 0;
  std::vector<xcb_keysym_t> syms;
};

xcb_connection_t* conn;
xcb_screen_t* screen;
xcb_window_t window;
Keymap keymap;

void load_keymap() {
  const xcb_setup_t* setup = xcb_get_setup(conn);
  auto cookie = xcb_get_keyboard_mapping(conn, setup->min_keycode,
                                         static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1));
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(conn, cookie, nullptr);
  if (reply == nullptr) return;
  keymap.min = setup->min_keycode;
  keymap.per = reply->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  keymap.syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply));
  std::free(reply);
}

xcb_keysym_t sym_at(xcb_keycode_t code, int column) {
  const std::size_t i = static_cast<std::size_t>(code - keymap.min) * keymap.per + column;
  return column < keymap.per && i < keymap.syms.size() ? keymap.syms[i] : 0;
}

xcb_keysym_t upper(xcb_keysym_t ks) {
  if ((ks >= 'a' && ks <= 'z') || (ks >= 0xe0 && ks <= 0xfe && ks != 0xf7)) return ks - 0x20;
  return ks;
}

// The core protocol's choice of keysym for a key in group 1.
xcb_keysym_t lookup(xcb_keycode_t code, std::uint16_t state) {
  const bool shift = (state & XCB_MOD_MASK_SHIFT) != 0;
  const bool lock = (state & XCB_MOD_MASK_LOCK) != 0;
  xcb_keysym_t plain = sym_at(code, 0);
  xcb_keysym_t shifted = sym_at(code, 1);
  if (shifted == 0) shifted = upper(plain);
  xcb_keysym_t ks = shift ? shifted : plain;
  if (lock && !shift) ks = upper(ks);
  return ks;
}

void append_utf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// What a text widget would insert for the keysym.
std::string keysym_text(xcb_keysym_t ks) {
  std::string out;
  if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff)) {
    append_utf8(ks, out);
  } else if ((ks & 0xff000000u) == 0x01000000u) {
    append_utf8(ks & 0x00ffffffu, out);
  } else if (ks == 0xff0d) {
    out = "\n";
  } else if (ks == 0xff09) {
    out = "\t";
  }
  return out;
}

void set_string(xcb_atom_t property, xcb_atom_t type, const std::string& value) {
  xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                      static_cast<std::uint32_t>(value.size()), value.data());
}

xcb_atom_t atom(const char* name) {
  auto reply = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, std::strlen(name), name), nullptr);
  xcb_atom_t a = reply ? reply->atom : 0;
  std::free(reply);
  return a;
}

void draw_pattern() {
  for (const Square& s : kSquares) {
    xcb_gcontext_t gc = xcb_generate_id(conn);
    std::uint32_t value = s.rgb;
    xcb_create_gc(conn, gc, window, XCB_GC_FOREGROUND, &value);
    xcb_rectangle_t rect{static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y),
                         static_cast<std::uint16_t>(s.size), static_cast<std::uint16_t>(s.size)};
    xcb_poly_fill_rectangle(conn, window, gc, 1, &rect);
    xcb_free_gc(conn, gc);
  }
}

void report_state() {
  auto keys = xcb_query_keymap_reply(conn, xcb_query_keymap(conn), nullptr);
  auto pointer = xcb_query_pointer_reply(conn, xcb_query_pointer(conn, screen->root), nullptr);
  std::string line = "{\"type\":\"state\",\"keys_down\":[";
  bool first = true;
  for (int code = 0; keys != nullptr && code < 256; ++code) {
    if (keys->keys[code / 8] & (1 << (code % 8))) {
      line += (first ? "" : ",") + std::to_string(code);
      first = false;
    }
  }
  line += "],\"mask\":" + std::to_string(pointer ? pointer->mask : 0) + ",\"root_x\":" +
          std::to_string(pointer ? pointer->root_x : 0) + ",\"root_y\":" +
          std::to_string(pointer ? pointer->root_y : 0) + "}";
  std::free(keys);
  std::free(pointer);
  emit(line);
}

// A round trip after a request, so the answer line means the server has done it.
void answer_when_done(const std::string& type) {
  std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
  emit("{\"type\":\"" + type + "\"}");
}

void set_grab(bool grab) {
  if (grab) {
    xcb_grab_server(conn);
  } else {
    xcb_ungrab_server(conn);
  }
  answer_when_done(grab ? "grabbed" : "ungrabbed");
}

void set_focus(const std::string& target) {
  xcb_window_t focus = window;
  if (target == "none") focus = XCB_NONE;
  if (target == "pointer-root") focus = XCB_INPUT_FOCUS_POINTER_ROOT;
  if (target == "root") focus = screen->root;
  xcb_set_input_focus(conn, XCB_INPUT_FOCUS_POINTER_ROOT, focus, XCB_CURRENT_TIME);
  answer_when_done("focus_set");
}

std::string pointer_fields(std::int16_t x, std::int16_t y, std::int16_t rx, std::int16_t ry,
                           std::uint16_t state, xcb_timestamp_t time) {
  return ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"root_x\":" +
         std::to_string(rx) + ",\"root_y\":" + std::to_string(ry) + ",\"state\":" +
         std::to_string(state) + ",\"time\":" + std::to_string(time) + "}";
}

void handle(xcb_generic_event_t* event) {
  switch (event->response_type & 0x7f) {
    case XCB_EXPOSE:
      if (reinterpret_cast<xcb_expose_event_t*>(event)->count == 0) draw_pattern();
      break;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
      const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
      const xcb_keysym_t ks = lookup(e->detail, e->state);
      emit(std::string("{\"type\":\"") + (press ? "key_press" : "key_release") +
           "\",\"keycode\":" + std::to_string(e->detail) + ",\"keysym\":" + std::to_string(ks) +
           ",\"text\":" + json_string(keysym_text(ks)) + ",\"state\":" + std::to_string(e->state) +
           ",\"time\":" + std::to_string(e->time) + "}");
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
      const bool press = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
      emit(std::string("{\"type\":\"") + (press ? "button_press" : "button_release") +
           "\",\"button\":" + std::to_string(e->detail) +
           pointer_fields(e->event_x, e->event_y, e->root_x, e->root_y, e->state, e->time));
      break;
    }
    case XCB_MOTION_NOTIFY: {
      auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
      emit("{\"type\":\"motion\"" +
           pointer_fields(e->event_x, e->event_y, e->root_x, e->root_y, e->state, e->time));
      break;
    }
    case XCB_FOCUS_IN:
      emit("{\"type\":\"focus_in\"}");
      break;
    case XCB_FOCUS_OUT:
      emit("{\"type\":\"focus_out\"}");
      break;
    case XCB_MAPPING_NOTIFY: {
      auto* e = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
      if (e->request == XCB_MAPPING_KEYBOARD) load_keymap();
      break;
    }
    default:
      break;
  }
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--title" && i + 1 < argc) {
      o.title = argv[++i];
    } else if (arg == "--geometry" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d+%d+%d", &o.width, &o.height, &o.x, &o.y);
    } else if (arg == "--pattern") {
      o.pattern = true;
    } else if (arg == "--focus") {
      o.focus = true;
    } else if (arg == "--dock") {
      o.dock = true;
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  int screen_number = 0;
  conn = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(conn)) {
    std::fprintf(stderr, "x11-probe: cannot connect to the X server\n");
    return 1;
  }
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&roots);
  screen = roots.data;
  load_keymap();

  window = xcb_generate_id(conn);
  const std::uint32_t values[] = {
      0xffffff,
      XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
          XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
          XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
          XCB_EVENT_MASK_FOCUS_CHANGE};
  xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root,
                    static_cast<std::int16_t>(options.x), static_cast<std::int16_t>(options.y),
                    static_cast<std::uint16_t>(options.width), static_cast<std::uint16_t>(options.height),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  set_string(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, options.title);
  set_string(atom("_NET_WM_NAME"), atom("UTF8_STRING"), options.title);
  set_string(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("x11-probe\0ZelvanProbe\0", 22));
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  // Ask the window manager for the position given, as a user-placed window.
  const std::uint32_t hints[18] = {1u | 2u | 4u | 8u, static_cast<std::uint32_t>(options.x),
                                   static_cast<std::uint32_t>(options.y),
                                   static_cast<std::uint32_t>(options.width),
                                   static_cast<std::uint32_t>(options.height)};
  xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  if (options.dock) {
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  }
  xcb_map_window(conn, window);
  xcb_flush(conn);

  // "ready" once the window is mapped and, with --pattern, drawn and flushed to the server.
  bool mapped = false;
  bool drawn = !options.pattern;
  bool ready = false;
  pollfd fds[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {0, POLLIN, 0}};
  std::string input;
  while (true) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
      const int type = event->response_type & 0x7f;
      if (type == XCB_EXPOSE && !options.pattern) {
        std::free(event);
        continue;
      }
      handle(event);
      if (type == XCB_MAP_NOTIFY && !mapped) {
        mapped = true;
        if (options.focus) xcb_set_input_focus(conn, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
      }
      if (type == XCB_EXPOSE) drawn = true;
      std::free(event);
    }
    if (mapped && drawn && !ready) {
      ready = true;
      std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
      emit("{\"type\":\"ready\",\"window\":" + std::to_string(window) + ",\"pid\":" +
           std::to_string(pid) + ",\"squares\":" + probe_output::squares_json() + "}");
      // Events that came in during the round trip wait in XCB's queue, not on the socket:
      // taken before the wait, or the focus a window manager gives at this moment goes unseen.
      continue;
    }
    if (xcb_connection_has_error(conn)) return 1;
    xcb_flush(conn);
    if (poll(fds, 2, -1) < 0) continue;
    const auto other_command = [](const std::string& command) {
      if (command == "grab") set_grab(true);
      if (command == "ungrab") set_grab(false);
      if (command.starts_with("focus ")) set_focus(command.substr(6));
    };
    if ((fds[1].revents & (POLLIN | POLLHUP)) && !probe_output::handle_commands(input, report_state, other_command)) {
      return 0;
    }
  }
}

// A test Wayland client: xdg-shell windows with known titles that log, as JSON lines on
// stdout, every pointer, key and focus event they receive, with the keysym and text the
// keymap of that moment gives. Reads commands on stdin: "state" reports the keys and buttons
// it holds down as pressed, "quit" ends it.
//
//   wayland-probe --title TEXT [--app-id ID] [--pattern] [--windows N] [--fullscreen]
//
// --pattern draws four coloured squares (see kSquares) on white; without it the windows are
// plain white. --windows opens N windows of the one client, titled TEXT-0 to TEXT-(N-1); the
// default is one window titled TEXT. Each window takes the size the compositor configures.
// --fullscreen asks for the windows full screen, where a compositor that places windows itself
// (mutter) puts surface points on screen points.
#include <errno.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "native/wayland/protocols/xdg-shell-client.h"
#include "probe_output.h"

namespace {

using probe_output::emit;
using probe_output::json_string;
using probe_output::kSquares;
using probe_output::Square;

struct Options {
  std::string title = "zelvan probe";
  std::string app_id = "zelvan-probe";
  bool pattern = false;
  bool fullscreen = false;
  int windows = 1;
};

struct Window {
  std::string title;
  wl_surface* surface = nullptr;
  xdg_surface* xdg = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0;
  int pending_width = 0, pending_height = 0;
  bool configured = false;
};

struct Probe {
  Options options;
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wm_base = nullptr;
  std::vector<Window> windows;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  double x = 0, y = 0;
  std::vector<std::uint32_t> keys_down;
  std::vector<std::uint32_t> buttons_down;
  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  std::uint32_t depressed = 0, locked = 0;
};

Probe probe;

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string list(const std::vector<std::uint32_t>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out + "]";
}

// The modifiers in effect, by the names toolkits ask xkbcommon for.
std::string active_modifiers() {
  std::string out = "[";
  const char* names[][2] = {{XKB_MOD_NAME_SHIFT, "shift"}, {XKB_MOD_NAME_CTRL, "ctrl"},
                            {XKB_MOD_NAME_ALT, "alt"}, {XKB_MOD_NAME_LOGO, "super"},
                            {XKB_MOD_NAME_CAPS, "caps_lock"}};
  bool first = true;
  for (auto& [xkb_name, name] : names) {
    if (probe.state != nullptr &&
        xkb_state_mod_name_is_active(probe.state, xkb_name, XKB_STATE_MODS_EFFECTIVE) > 0) {
      out += std::string(first ? "" : ",") + "\"" + name + "\"";
      first = false;
    }
  }
  return out + "]";
}

void draw(Window& window) {
  const int stride = window.width * 4;
  const std::size_t size = static_cast<std::size_t>(stride) * window.height;
  const int fd = memfd_create("wayland-probe", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return;
  auto* pixels = static_cast<std::uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  std::fill(pixels, pixels + size / 4, 0xffffffffu);
  if (probe.options.pattern) {
    for (const Square& s : kSquares) {
      for (int y = s.y; y < s.y + s.size && y < window.height; ++y) {
        for (int x = s.x; x < s.x + s.size && x < window.width; ++x) {
          pixels[static_cast<std::size_t>(y) * window.width + x] = 0xff000000u | s.rgb;
        }
      }
    }
  }
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(probe.shm, fd, static_cast<std::int32_t>(size));
  if (window.buffer != nullptr) wl_buffer_destroy(window.buffer);
  window.buffer = wl_shm_pool_create_buffer(pool, 0, window.width, window.height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_surface_attach(window.surface, window.buffer, 0, 0);
  wl_surface_damage(window.surface, 0, 0, window.width, window.height);
  wl_surface_commit(window.surface);
}

// The state once every event the compositor sent before this request has been handled.
void report_state() {
  wl_display_roundtrip(probe.display);
  emit("{\"type\":\"state\",\"keys_down\":" + list(probe.keys_down) + ",\"buttons_down\":" +
       list(probe.buttons_down) + ",\"depressed\":" + std::to_string(probe.depressed) + ",\"x\":" +
       number(probe.x) + ",\"y\":" + number(probe.y) + "}");
}

// --- pointer -------------------------------------------------------------------------------

void pointer_enter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  probe.x = wl_fixed_to_double(x);
  probe.y = wl_fixed_to_double(y);
  emit("{\"type\":\"pointer_enter\",\"x\":" + number(probe.x) + ",\"y\":" + number(probe.y) + "}");
}
void pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {
  probe.buttons_down.clear();
  emit("{\"type\":\"pointer_leave\"}");
}
void pointer_motion(void*, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
  probe.x = wl_fixed_to_double(x);
  probe.y = wl_fixed_to_double(y);
  emit("{\"type\":\"motion\",\"x\":" + number(probe.x) + ",\"y\":" + number(probe.y) +
       ",\"buttons\":" + list(probe.buttons_down) + ",\"time\":" + std::to_string(time) + "}");
}
void pointer_button(void*, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                    std::uint32_t state) {
  const bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
  std::erase(probe.buttons_down, button);
  if (press) probe.buttons_down.push_back(button);
  emit(std::string("{\"type\":\"") + (press ? "button_press" : "button_release") + "\",\"button\":" +
       std::to_string(button) + ",\"x\":" + number(probe.x) + ",\"y\":" + number(probe.y) +
       ",\"mods\":" + active_modifiers() + ",\"time\":" + std::to_string(time) + "}");
}
void pointer_axis(void*, wl_pointer*, std::uint32_t time, std::uint32_t axis, wl_fixed_t value) {
  emit("{\"type\":\"axis\",\"axis\":" + std::to_string(axis) + ",\"value\":" +
       number(wl_fixed_to_double(value)) + ",\"x\":" + number(probe.x) + ",\"y\":" + number(probe.y) +
       ",\"time\":" + std::to_string(time) + "}");
}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, std::uint32_t axis, std::int32_t discrete) {
  emit("{\"type\":\"axis_discrete\",\"axis\":" + std::to_string(axis) + ",\"discrete\":" +
       std::to_string(discrete) + ",\"x\":" + number(probe.x) + ",\"y\":" + number(probe.y) + "}");
}

const wl_pointer_listener kPointerListener = {
    .enter = pointer_enter,
    .leave = pointer_leave,
    .motion = pointer_motion,
    .button = pointer_button,
    .axis = pointer_axis,
    .frame = pointer_frame,
    .axis_source = pointer_axis_source,
    .axis_stop = pointer_axis_stop,
    .axis_discrete = pointer_axis_discrete,
    .axis_value120 = nullptr,
};

// --- keyboard ------------------------------------------------------------------------------

void keyboard_keymap(void*, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED) return;
  xkb_keymap* keymap = xkb_keymap_new_from_string(probe.xkb, static_cast<const char*>(text),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == nullptr) {
    emit("{\"type\":\"keymap_error\"}");
    return;
  }
  if (probe.state != nullptr) xkb_state_unref(probe.state);
  if (probe.keymap != nullptr) xkb_keymap_unref(probe.keymap);
  probe.keymap = keymap;
  probe.state = xkb_state_new(keymap);
  emit("{\"type\":\"keymap\",\"size\":" + std::to_string(size) + "}");
}
void keyboard_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array* keys) {
  probe.keys_down.assign(static_cast<std::uint32_t*>(keys->data),
                         static_cast<std::uint32_t*>(keys->data) + keys->size / 4);
  emit("{\"type\":\"focus_in\",\"keys\":" + list(probe.keys_down) + "}");
}
void keyboard_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {
  probe.keys_down.clear();
  emit("{\"type\":\"focus_out\"}");
}
void keyboard_key(void*, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
                  std::uint32_t state) {
  const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  std::erase(probe.keys_down, key);
  if (press) probe.keys_down.push_back(key);
  xkb_keysym_t keysym = 0;
  std::string text;
  if (probe.state != nullptr) {
    keysym = xkb_state_key_get_one_sym(probe.state, key + 8);
    char utf8[64] = "";
    xkb_state_key_get_utf8(probe.state, key + 8, utf8, sizeof utf8);
    text = utf8;
    if (keysym == XKB_KEY_Return) text = "\n";
  }
  emit(std::string("{\"type\":\"") + (press ? "key_press" : "key_release") + "\",\"keycode\":" +
       std::to_string(key) + ",\"keysym\":" + std::to_string(keysym) + ",\"text\":" + json_string(text) +
       ",\"mods\":" + active_modifiers() + ",\"time\":" + std::to_string(time) + "}");
}
void keyboard_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                        std::uint32_t locked, std::uint32_t group) {
  probe.depressed = depressed;
  probe.locked = locked;
  if (probe.state != nullptr) xkb_state_update_mask(probe.state, depressed, latched, locked, 0, 0, group);
  emit("{\"type\":\"modifiers\",\"depressed\":" + std::to_string(depressed) + ",\"locked\":" +
       std::to_string(locked) + "}");
}
void keyboard_repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {
    .keymap = keyboard_keymap,
    .enter = keyboard_enter,
    .leave = keyboard_leave,
    .key = keyboard_key,
    .modifiers = keyboard_modifiers,
    .repeat_info = keyboard_repeat,
};

// --- seat, shell, registry -----------------------------------------------------------------

void seat_capabilities(void*, wl_seat* seat, std::uint32_t caps) {
  const bool has_pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool has_keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (has_pointer && probe.pointer == nullptr) {
    probe.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(probe.pointer, &kPointerListener, nullptr);
  } else if (!has_pointer && probe.pointer != nullptr) {
    wl_pointer_release(probe.pointer);
    probe.pointer = nullptr;
  }
  if (has_keyboard && probe.keyboard == nullptr) {
    probe.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(probe.keyboard, &kKeyboardListener, nullptr);
  } else if (!has_keyboard && probe.keyboard != nullptr) {
    wl_keyboard_release(probe.keyboard);
    probe.keyboard = nullptr;
  }
  emit(std::string("{\"type\":\"capabilities\",\"pointer\":") + (has_pointer ? "true" : "false") +
       ",\"keyboard\":" + (has_keyboard ? "true" : "false") + "}");
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {.capabilities = seat_capabilities, .name = seat_name};

void wm_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {.ping = wm_ping};

void surface_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto& window = *static_cast<Window*>(data);
  xdg_surface_ack_configure(surface, serial);
  const int width = window.pending_width > 0 ? window.pending_width : 400;
  const int height = window.pending_height > 0 ? window.pending_height : 300;
  if (width != window.width || height != window.height || !window.configured) {
    window.width = width;
    window.height = height;
    draw(window);
    if (window.configured) {
      emit("{\"type\":\"configure\",\"title\":" + json_string(window.title) + ",\"width\":" +
           std::to_string(width) + ",\"height\":" + std::to_string(height) + "}");
    }
  } else {
    wl_surface_commit(window.surface);
  }
  window.configured = true;
}
const xdg_surface_listener kSurfaceListener = {.configure = surface_configure};

void toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
  auto& window = *static_cast<Window*>(data);
  window.pending_width = width;
  window.pending_height = height;
}
void toplevel_close(void*, xdg_toplevel*) {}
void toplevel_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {
    .configure = toplevel_configure,
    .close = toplevel_close,
    .configure_bounds = toplevel_bounds,
    .wm_capabilities = toplevel_capabilities,
};

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  const std::string_view iface = interface;
  if (iface == wl_compositor_interface.name) {
    probe.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (iface == wl_shm_interface.name) {
    probe.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (iface == wl_seat_interface.name && probe.seat == nullptr) {
    // Version 5 has the discrete axis steps and the release requests.
    probe.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(probe.seat, &kSeatListener, nullptr);
  } else if (iface == xdg_wm_base_interface.name) {
    probe.wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(probe.wm_base, &kWmBaseListener, nullptr);
  }
}
void global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = global, .global_remove = global_remove};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--title" && i + 1 < argc) {
      o.title = argv[++i];
    } else if (arg == "--app-id" && i + 1 < argc) {
      o.app_id = argv[++i];
    } else if (arg == "--pattern") {
      o.pattern = true;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--windows" && i + 1 < argc) {
      o.windows = std::max(1, std::atoi(argv[++i]));
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  probe.options = parse(argc, argv);
  probe.display = wl_display_connect(nullptr);
  if (probe.display == nullptr) {
    std::fprintf(stderr, "wayland-probe: cannot connect to the compositor\n");
    return 1;
  }
  wl_registry_add_listener(wl_display_get_registry(probe.display), &kRegistryListener, nullptr);
  wl_display_roundtrip(probe.display);
  if (probe.compositor == nullptr || probe.shm == nullptr || probe.wm_base == nullptr) {
    std::fprintf(stderr, "wayland-probe: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  // Sized once: the listeners keep pointers to the windows.
  probe.windows.resize(static_cast<std::size_t>(probe.options.windows));
  for (std::size_t i = 0; i < probe.windows.size(); ++i) {
    Window& window = probe.windows[i];
    window.title = probe.windows.size() == 1 ? probe.options.title : probe.options.title + "-" + std::to_string(i);
    window.surface = wl_compositor_create_surface(probe.compositor);
    window.xdg = xdg_wm_base_get_xdg_surface(probe.wm_base, window.surface);
    xdg_surface_add_listener(window.xdg, &kSurfaceListener, &window);
    window.toplevel = xdg_surface_get_toplevel(window.xdg);
    xdg_toplevel_add_listener(window.toplevel, &kToplevelListener, &window);
    xdg_toplevel_set_title(window.toplevel, window.title.c_str());
    xdg_toplevel_set_app_id(window.toplevel, probe.options.app_id.c_str());
    if (probe.options.fullscreen) xdg_toplevel_set_fullscreen(window.toplevel, nullptr);
    wl_surface_commit(window.surface);
  }
  while (!std::ranges::all_of(probe.windows, &Window::configured)) {
    if (wl_display_dispatch(probe.display) < 0) return 1;
  }
  // Once the compositor has handled the first buffers, the windows are mapped.
  wl_display_roundtrip(probe.display);
  const Window& first = probe.windows.front();
  emit("{\"type\":\"ready\",\"pid\":" + std::to_string(getpid()) + ",\"width\":" + std::to_string(first.width) +
       ",\"height\":" + std::to_string(first.height) + ",\"squares\":" + probe_output::squares_json() + "}");

  pollfd fds[2] = {{wl_display_get_fd(probe.display), POLLIN, 0}, {0, POLLIN, 0}};
  std::string input;
  while (true) {
    // Every event already read is dispatched before poll() sleeps, and every request is sent:
    // a full socket keeps the rest until it can take them.
    while (wl_display_prepare_read(probe.display) != 0) {
      if (wl_display_dispatch_pending(probe.display) < 0) return 1;
    }
    fds[0].events = POLLIN;
    if (wl_display_flush(probe.display) < 0) {
      if (errno != EAGAIN) return 1;
      fds[0].events |= POLLOUT;
    }
    if (poll(fds, 2, -1) < 0) {
      wl_display_cancel_read(probe.display);
      continue;
    }
    if (fds[0].revents & POLLIN) {
      if (wl_display_read_events(probe.display) < 0) return 1;
    } else {
      wl_display_cancel_read(probe.display);
    }
    if (wl_display_dispatch_pending(probe.display) < 0) return 1;
    if (fds[0].revents & (POLLHUP | POLLERR)) return 1;
    if ((fds[1].revents & (POLLIN | POLLHUP)) && !probe_output::handle_commands(input, report_state)) return 0;
  }
}

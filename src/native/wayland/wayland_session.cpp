#include "native/wayland/wayland_session.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "common/unicode.h"
#include "native/wayland/keymap.h"
#include "native/wayland/protocols/virtual-keyboard-unstable-v1-client.h"
#include "native/wayland/protocols/wlr-foreign-toplevel-management-unstable-v1-client.h"
#include "native/wayland/protocols/wlr-screencopy-unstable-v1-client.h"
#include "native/wayland/protocols/wlr-virtual-pointer-unstable-v1-client.h"
#include "native/wayland/protocols/xdg-output-unstable-v1-client.h"

namespace zelvan::wayland {

namespace {

// Far above any real keymap (a full layout is some 60 KiB); a larger one is taken as none.
constexpr std::uint32_t kMaxKeymapBytes = 4u << 20;

template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

// The C callbacks of the listeners, with access to the session's members.
struct SessionCallbacks {
  static void global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    static_cast<Session*>(data)->add_global(name, interface, version);
  }
  static void global_remove(void* data, wl_registry*, std::uint32_t name) {
    static_cast<Session*>(data)->remove_global(name);
  }

  static void output_geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t, const char*, const char*,
                              std::int32_t transform) {
    static_cast<Output*>(data)->record.transform = transform;
  }
  static void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                          std::int32_t height, std::int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<Output*>(data);
    output->record.mode_width = width;
    output->record.mode_height = height;
  }
  static void output_done(void* data, wl_output*) { ++static_cast<Output*>(data)->session->output_changes_; }
  static void output_scale(void*, wl_output*, std::int32_t) {}
  static void output_name(void* data, wl_output*, const char* name) {
    // xdg-output's name, when it comes, is the same; this one serves compositors without it.
    auto* output = static_cast<Output*>(data);
    if (output->record.name.empty()) output->record.name = name;
  }
  static void output_description(void*, wl_output*, const char*) {}

  static void logical_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->record.logical.x = x;
    output->record.logical.y = y;
  }
  static void logical_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<Output*>(data);
    // A negative size, which no compositor should send, is no area, as a zero one.
    output->record.logical.width = static_cast<std::uint32_t>(std::max(width, 0));
    output->record.logical.height = static_cast<std::uint32_t>(std::max(height, 0));
  }
  static void xdg_done(void* data, zxdg_output_v1*) { ++static_cast<Output*>(data)->session->output_changes_; }
  static void xdg_name(void* data, zxdg_output_v1*, const char* name) {
    static_cast<Output*>(data)->record.name = name;
  }
  static void xdg_description(void*, zxdg_output_v1*, const char*) {}

  static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                       zwlr_foreign_toplevel_handle_v1* handle) {
    static_cast<Session*>(data)->add_toplevel(handle);
  }
  static void toplevels_finished(void*, zwlr_foreign_toplevel_manager_v1*) {}

  // Compositors pass on what their clients set, which need not be UTF-8 (an X client's title).
  static void title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    static_cast<Toplevel*>(data)->title = utf8_with_replacements(title);
  }
  static void app_id(void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) {
    static_cast<Toplevel*>(data)->app_id = utf8_with_replacements(app_id);
  }
  static void output_enter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void output_leave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* toplevel = static_cast<Toplevel*>(data);
    const bool was_activated = toplevel->activated;
    toplevel->activated = toplevel->minimized = false;
    const auto* values = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
      if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) toplevel->activated = true;
      if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED) toplevel->minimized = true;
    }
    // Wayland tells no stacking order; the latest activated stands for the front-most.
    if (toplevel->activated && !was_activated) toplevel->activated_at = ++toplevel->session->activations_;
  }
  static void toplevel_done(void*, zwlr_foreign_toplevel_handle_v1*) {}
  static void closed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* toplevel = static_cast<Toplevel*>(data);
    toplevel->session->remove_toplevel(toplevel);
  }
  static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

  static void seat_capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    static_cast<Session*>(data)->watch_seat_keyboard(capabilities);
  }
  static void seat_name(void*, wl_seat*, const char*) {}

  static void keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* session = static_cast<Session*>(data);
    std::string text;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size <= kMaxKeymapBytes) {
      text.resize(size);
      const ssize_t got = pread(fd, text.data(), size, 0);
      text.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
      // The size counts a terminating NUL.
      while (!text.empty() && text.back() == '\0') text.pop_back();
    }
    close(fd);
    session->seat_keymap_name_ = keycodes_name(text);
    session->seat_keymap_text_ = std::move(text);
    ++session->seat_keymaps_;
  }
  static void keyboard_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void keyboard_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
  static void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {}
  static void repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
};

namespace {

const wl_registry_listener kRegistryListener = {
    .global = SessionCallbacks::global,
    .global_remove = SessionCallbacks::global_remove,
};

const wl_output_listener kOutputListener = {
    .geometry = SessionCallbacks::output_geometry,
    .mode = SessionCallbacks::output_mode,
    .done = SessionCallbacks::output_done,
    .scale = SessionCallbacks::output_scale,
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
    .name = SessionCallbacks::output_name,
    .description = SessionCallbacks::output_description,
#endif
};

// wl_output's version 4 (name and description) is known to libwayland 1.20 and later. A build
// against older headers (the portable one) or a run on an older library binds version 3, and
// the output's name comes from xdg-output alone.
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
constexpr std::uint32_t kOutputVersion = WL_OUTPUT_NAME_SINCE_VERSION;
#else
constexpr std::uint32_t kOutputVersion = 3;
#endif

const zxdg_output_v1_listener kXdgOutputListener = {
    .logical_position = SessionCallbacks::logical_position,
    .logical_size = SessionCallbacks::logical_size,
    .done = SessionCallbacks::xdg_done,
    .name = SessionCallbacks::xdg_name,
    .description = SessionCallbacks::xdg_description,
};

const zwlr_foreign_toplevel_manager_v1_listener kToplevelManagerListener = {
    .toplevel = SessionCallbacks::toplevel,
    .finished = SessionCallbacks::toplevels_finished,
};

const zwlr_foreign_toplevel_handle_v1_listener kToplevelListener = {
    .title = SessionCallbacks::title,
    .app_id = SessionCallbacks::app_id,
    .output_enter = SessionCallbacks::output_enter,
    .output_leave = SessionCallbacks::output_leave,
    .state = SessionCallbacks::state,
    .done = SessionCallbacks::toplevel_done,
    .closed = SessionCallbacks::closed,
    .parent = SessionCallbacks::parent,
};

const wl_seat_listener kSeatListener = {
    .capabilities = SessionCallbacks::seat_capabilities,
    .name = SessionCallbacks::seat_name,
};

const wl_keyboard_listener kKeyboardListener = {
    .keymap = SessionCallbacks::keymap,
    .enter = SessionCallbacks::keyboard_enter,
    .leave = SessionCallbacks::keyboard_leave,
    .key = SessionCallbacks::key,
    .modifiers = SessionCallbacks::modifiers,
    .repeat_info = SessionCallbacks::repeat_info,
};

}  // namespace

ShmBuffer::~ShmBuffer() {
  if (buffer != nullptr) wl_buffer_destroy(buffer);
  if (pool != nullptr) wl_shm_pool_destroy(pool);
}

std::string no_answer_text(const std::string& display_name, std::chrono::milliseconds limit) {
  return "the compositor of Wayland display " + display_name + " did not answer within " +
         std::to_string(limit.count()) + " ms";
}

std::expected<std::unique_ptr<Session>, std::string> Session::open(wl_display* display,
                                                                   const std::string& display_name,
                                                                   std::uint32_t* next_id) {
  std::unique_ptr<Session> session(new Session());
  session->display_ = display;
  session->display_name_ = display_name;
  session->next_id_ = next_id;
  session->registry_ = wl_display_get_registry(session->display_);
  wl_registry_add_listener(session->registry_, &kRegistryListener, session.get());
  // The globals, then the outputs' and toplevels' first descriptions, each a round trip.
  for (int i = 0; i < 2; ++i) {
    if (auto answered = session->roundtrip(); !answered) return std::unexpected(answered.error());
  }
  session->make_virtual_devices();
  if (auto answered = session->roundtrip(); !answered) return std::unexpected(answered.error());
  // Those round trips described the outputs announced so far.
  session->outputs_announced_ = false;
  return session;
}

Session::~Session() {
  if (display_ == nullptr) return;
  // Every proxy goes before the connection (the library frees none of them itself).
  // Disconnecting then releases what the compositor holds for us, the virtual devices with
  // their pressed keys and buttons among them.
  shm_buffer_.reset();
  for (auto& destroy : on_close_) destroy();
  for (wl_callback* callback : pending_syncs_) wl_callback_destroy(callback);
  for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
  for (auto& output : outputs_) {
    if (output->xdg_output != nullptr) zxdg_output_v1_destroy(output->xdg_output);
    wl_output_destroy(output->output);
  }
  if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
  if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
  if (seat_keyboard_ != nullptr) wl_keyboard_destroy(seat_keyboard_);
  const Globals& g = globals_;
  if (g.toplevel_manager != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(g.toplevel_manager);
  if (g.keyboard_manager != nullptr) zwp_virtual_keyboard_manager_v1_destroy(g.keyboard_manager);
  if (g.pointer_manager != nullptr) zwlr_virtual_pointer_manager_v1_destroy(g.pointer_manager);
  if (g.screencopy != nullptr) zwlr_screencopy_manager_v1_destroy(g.screencopy);
  if (g.xdg_output_manager != nullptr) zxdg_output_manager_v1_destroy(g.xdg_output_manager);
  if (g.seat != nullptr) wl_seat_destroy(g.seat);
  if (g.shm != nullptr) wl_shm_destroy(g.shm);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

std::vector<OutputRecord> Session::output_records() const {
  std::vector<OutputRecord> records;
  for (const auto& output : outputs_) records.push_back(output->record);
  return records;
}

void Session::add_global(std::uint32_t name, std::string_view interface, std::uint32_t version) {
  interfaces_.emplace_back(interface);
  announced_.push_back({name, std::string(interface), version});
  if (interface == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->session = this;
    output->global_name = name;
    output->output = bind<wl_output>(registry_, name, &wl_output_interface, version,
                                    std::min<std::uint32_t>(kOutputVersion, wl_output_interface.version));
    wl_output_add_listener(output->output, &kOutputListener, output.get());
    describe_output(*output);
    outputs_.push_back(std::move(output));
    ++output_changes_;
    outputs_announced_ = true;
  } else if (interface == wl_shm_interface.name) {
    globals_.shm = bind<wl_shm>(registry_, name, &wl_shm_interface, version, 1);
  } else if (interface == wl_seat_interface.name && globals_.seat == nullptr) {
    globals_.seat = bind<wl_seat>(registry_, name, &wl_seat_interface, version, 1);
    wl_seat_add_listener(globals_.seat, &kSeatListener, this);
  } else if (interface == zxdg_output_manager_v1_interface.name) {
    globals_.xdg_output_manager =
        bind<zxdg_output_manager_v1>(registry_, name, &zxdg_output_manager_v1_interface, version, 3);
    for (auto& output : outputs_) describe_output(*output);
  } else if (interface == zwlr_screencopy_manager_v1_interface.name) {
    globals_.screencopy = bind<zwlr_screencopy_manager_v1>(
        registry_, name, &zwlr_screencopy_manager_v1_interface, version, 3);
    globals_.screencopy_version = std::min(version, 3u);
  } else if (interface == zwlr_virtual_pointer_manager_v1_interface.name) {
    globals_.pointer_manager = bind<zwlr_virtual_pointer_manager_v1>(
        registry_, name, &zwlr_virtual_pointer_manager_v1_interface, version, 1);
  } else if (interface == zwp_virtual_keyboard_manager_v1_interface.name) {
    globals_.keyboard_manager = bind<zwp_virtual_keyboard_manager_v1>(
        registry_, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
  } else if (interface == zwlr_foreign_toplevel_manager_v1_interface.name) {
    globals_.toplevel_manager = bind<zwlr_foreign_toplevel_manager_v1>(
        registry_, name, &zwlr_foreign_toplevel_manager_v1_interface, version, 3);
    zwlr_foreign_toplevel_manager_v1_add_listener(globals_.toplevel_manager,
                                                  &kToplevelManagerListener, this);
  }
}

void Session::remove_global(std::uint32_t name) {
  std::erase_if(announced_, [&](const AnnouncedGlobal& global) { return global.name == name; });
  // Only outputs come and go in practice; a manager that went away is found on its next use.
  output_changes_ += std::erase_if(outputs_, [&](const std::unique_ptr<Output>& output) {
    if (output->global_name != name) return false;
    if (output->xdg_output != nullptr) zxdg_output_v1_destroy(output->xdg_output);
    wl_output_destroy(output->output);
    return true;
  });
}

void Session::describe_output(Output& output) {
  if (output.xdg_output != nullptr || globals_.xdg_output_manager == nullptr) return;
  output.xdg_output = zxdg_output_manager_v1_get_xdg_output(globals_.xdg_output_manager, output.output);
  zxdg_output_v1_add_listener(output.xdg_output, &kXdgOutputListener, &output);
}

void Session::add_toplevel(zwlr_foreign_toplevel_handle_v1* handle) {
  auto toplevel = std::make_unique<Toplevel>();
  toplevel->handle = handle;
  toplevel->session = this;
  toplevel->id = ++*next_id_;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, toplevel.get());
  toplevels_.push_back(std::move(toplevel));
}

void Session::remove_toplevel(const Toplevel* toplevel) {
  std::erase_if(toplevels_, [&](const std::unique_ptr<Toplevel>& t) {
    if (t.get() != toplevel) return false;
    zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
    return true;
  });
}

void Session::make_virtual_devices() {
  if (globals_.seat == nullptr) return;
  if (globals_.pointer_manager != nullptr) {
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals_.pointer_manager,
                                                                      globals_.seat);
  }
  if (globals_.keyboard_manager != nullptr) {
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals_.keyboard_manager,
                                                                        globals_.seat);
  }
}

// The seat has a keyboard once the virtual one is on it. The wl_keyboard of a version 1 seat
// cannot be released, so the first one is kept for the session.
void Session::watch_seat_keyboard(std::uint32_t capabilities) {
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0 || seat_keyboard_ != nullptr) return;
  seat_keyboard_ = wl_seat_get_keyboard(globals_.seat);
  wl_keyboard_add_listener(seat_keyboard_, &kKeyboardListener, this);
}

bool Session::broken() const { return hung_ || wl_display_get_error(display_) != 0; }

std::string Session::lost_text() const {
  return "lost the connection to Wayland display " + display_name_;
}

void Session::poll_events() {
  if (broken()) return;
  wl_display_dispatch_pending(display_);
  if (wl_display_prepare_read(display_) != 0) return;
  pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
  if (poll(&fd, 1, 0) > 0) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
}

std::expected<void, std::string> Session::describe_announced_outputs() {
  // One round trip has the compositor answer the binds; it may announce yet more outputs.
  while (outputs_announced_) {
    outputs_announced_ = false;
    if (auto answered = roundtrip(); !answered) return answered;
  }
  return {};
}

std::expected<void, std::string> Session::flush() {
  while (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) return std::unexpected(lost_text());
    pollfd fd{wl_display_get_fd(display_), POLLOUT, 0};
    if (poll(&fd, 1, static_cast<int>(kAnswerLimit.count())) <= 0) return std::unexpected(lost_text());
  }
  return {};
}

std::expected<void, std::string> Session::dispatch_until(const std::function<bool()>& done,
                                                         std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (wl_display_dispatch_pending(display_) < 0) return std::unexpected(lost_text());
    if (done()) return {};
    if (auto sent = flush(); !sent) return sent;
    // Events already read but not yet dispatched make prepare_read refuse: dispatch them first.
    if (wl_display_prepare_read(display_) != 0) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&fd, 1, static_cast<int>(left.count())) : 0;
    if (ready <= 0) {
      wl_display_cancel_read(display_);
      if (ready < 0 && errno == EINTR) continue;
      return std::unexpected(no_answer_text(display_name_, limit));
    }
    if (wl_display_read_events(display_) < 0) return std::unexpected(lost_text());
  }
}

std::expected<void, std::string> Session::roundtrip() {
  static const wl_callback_listener kDone = {
      .done = [](void* data, wl_callback* callback, std::uint32_t) {
        std::erase(static_cast<Session*>(data)->pending_syncs_, callback);
        wl_callback_destroy(callback);
      },
  };
  wl_callback* callback = wl_display_sync(display_);
  wl_callback_add_listener(callback, &kDone, this);
  pending_syncs_.push_back(callback);
  auto outcome = dispatch_until([&] { return std::ranges::find(pending_syncs_, callback) == pending_syncs_.end(); },
                                kAnswerLimit);
  if (!outcome) hung_ = true;
  return outcome;
}

}  // namespace zelvan::wayland

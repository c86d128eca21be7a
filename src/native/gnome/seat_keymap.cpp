#include "native/gnome/seat_keymap.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "native/stop_request.h"

namespace zelvan::gnome {

struct SeatCallbacks {
  static void keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    auto& self = *static_cast<SeatKeymap*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
      void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (text != MAP_FAILED) {
        auto keys = KeymapKeys::from_text(std::string_view(static_cast<const char*>(text), size));
        ::munmap(text, size);
        if (keys) {
          self.keys_ = std::move(*keys);
        } else {
          self.keymap_error_ = keys.error();
        }
      }
    }
    ::close(fd);
  }
  static void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
  static void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t) {}
  static void repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
  static constexpr wl_keyboard_listener kKeyboard{keymap, enter, leave, key, modifiers, repeat_info};

  static void capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto& self = *static_cast<SeatKeymap*>(data);
    self.capabilities_known_ = true;
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self.keyboard_ == nullptr) {
      self.keyboard_ = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(self.keyboard_, &kKeyboard, data);
    }
  }
  static void name(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat{capabilities, name};

  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto& self = *static_cast<SeatKeymap*>(data);
    if (std::string_view(interface) == wl_seat_interface.name && self.seat_ == nullptr) {
      self.seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
      wl_seat_add_listener(self.seat_, &kSeat, data);
    }
  }
  static void global_remove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistry{global, global_remove};
};

std::expected<std::unique_ptr<SeatKeymap>, std::string> SeatKeymap::open(const std::string& display_name,
                                                                          std::chrono::milliseconds limit) {
  std::unique_ptr<SeatKeymap> self(new SeatKeymap());
  self->display_name_ = display_name;
  self->display_ = wl_display_connect(display_name.c_str());
  if (self->display_ == nullptr) {
    return std::unexpected("cannot connect to Wayland display " + display_name + ": " + std::strerror(errno));
  }
  self->registry_ = wl_display_get_registry(self->display_);
  wl_registry_add_listener(self->registry_, &SeatCallbacks::kRegistry, self.get());
  // The registry, then the seat's capabilities, then the keyboard's keymap: each answers the
  // requests the one before made.
  if (auto read = self->dispatch_until([&] { return self->capabilities_known_ && (self->keyboard_ == nullptr ||
                                                                                 self->keys_.has_value()); },
                                       limit);
      !read) {
    return std::unexpected(read.error());
  }
  if (!self->capabilities_known_) {
    return std::unexpected("the compositor of Wayland display " + display_name + " announced no seat");
  }
  return self;
}

std::expected<void, std::string> SeatKeymap::dispatch_until(const std::function<bool()>& done,
                                                            std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Handling events queues requests (binding the seat, asking for its keyboard): sent before waiting.
    if (wl_display_dispatch_pending(display_) < 0) break;
    if (done()) return {};
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) break;
    if (wl_display_prepare_read(display_) != 0) continue;
    const WaitOutcome outcome = wait_readable(wl_display_get_fd(display_), deadline);
    if (outcome != WaitOutcome::ready) {
      wl_display_cancel_read(display_);
      if (outcome == WaitOutcome::stopped) return std::unexpected(std::string(kStoppingText));
      return {};
    }
    if (wl_display_read_events(display_) < 0) break;
  }
  failure_ = "lost the connection to Wayland display " + display_name_;
  return std::unexpected(failure_);
}

std::expected<void, std::string> SeatKeymap::wait_for_keymap(std::chrono::milliseconds limit) {
  if (broken()) return std::unexpected(failure_);
  if (auto read = dispatch_until([&] { return keys_.has_value(); }, limit); !read) return read;
  if (keys_) return {};
  if (!keymap_error_.empty()) return std::unexpected(keymap_error_);
  return std::unexpected("the compositor of Wayland display " + display_name_ + " sent no keymap");
}

SeatKeymap::~SeatKeymap() {
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

std::expected<void, std::string> SeatKeymap::refresh() {
  if (broken()) return std::unexpected(failure_);
  const int fd = wl_display_get_fd(display_);
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) break;
  }
  wl_display_flush(display_);
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0) {
    if (wl_display_read_events(display_) < 0) {
      failure_ = "lost the connection to Wayland display " + display_name_;
      return std::unexpected(failure_);
    }
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_) != 0) {
    failure_ = "lost the connection to Wayland display " + display_name_;
    return std::unexpected(failure_);
  }
  return {};
}

}  // namespace zelvan::gnome

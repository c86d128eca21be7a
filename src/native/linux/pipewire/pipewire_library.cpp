#include "native/linux/pipewire/pipewire_library.h"

#include <dlfcn.h>

#include <mutex>

namespace zelvan::pipewire {
namespace {

constexpr const char* kSoname = "libpipewire-0.3.so.0";

template <typename Function>
bool find(void* handle, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(::dlsym(handle, name));
  return slot != nullptr;
}

std::expected<Library, std::string> open_library() {
  void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return std::unexpected(std::string("screenshots on GNOME need PipeWire's library ") + kSoname +
                           ", which could not be loaded (install libpipewire-0.3-0)");
  }
  Library l{};
  const bool all = find(handle, "pw_init", l.init) && find(handle, "pw_loop_new", l.loop_new) &&
                   find(handle, "pw_loop_destroy", l.loop_destroy) &&
                   find(handle, "pw_properties_new", l.properties_new) &&
                   find(handle, "pw_stream_new_simple", l.stream_new_simple) &&
                   find(handle, "pw_stream_connect", l.stream_connect) &&
                   find(handle, "pw_stream_destroy", l.stream_destroy) &&
                   find(handle, "pw_stream_dequeue_buffer", l.stream_dequeue_buffer) &&
                   find(handle, "pw_stream_queue_buffer", l.stream_queue_buffer) &&
                   find(handle, "pw_stream_update_params", l.stream_update_params);
  if (!all) {
    // The handle stays open: a process loads the library once either way.
    return std::unexpected(std::string(kSoname) + " lacks functions of PipeWire 0.3 that screenshots need");
  }
  l.init(nullptr, nullptr);
  return l;
}

}  // namespace

std::expected<const Library*, std::string> load_library() {
  static std::once_flag once;
  static std::expected<Library, std::string> loaded = std::unexpected(std::string());
  std::call_once(once, [] { loaded = open_library(); });
  if (!loaded) return std::unexpected(loaded.error());
  return &*loaded;
}

}  // namespace zelvan::pipewire

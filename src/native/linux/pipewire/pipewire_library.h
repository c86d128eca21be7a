// libpipewire, loaded when a back end that needs it is chosen: a server on an X11 or wlroots
// desktop starts and works on a machine without it. Only the functions the frame stream calls
// are looked up; the rest of PipeWire's API used here is inline in its headers.
#pragma once

#include <pipewire/pipewire.h>

#include <expected>
#include <string>

namespace zelvan::pipewire {

struct Library {
  decltype(&::pw_init) init;
  decltype(&::pw_loop_new) loop_new;
  decltype(&::pw_loop_destroy) loop_destroy;
  decltype(&::pw_properties_new) properties_new;
  decltype(&::pw_stream_new_simple) stream_new_simple;
  decltype(&::pw_stream_connect) stream_connect;
  decltype(&::pw_stream_destroy) stream_destroy;
  decltype(&::pw_stream_dequeue_buffer) stream_dequeue_buffer;
  decltype(&::pw_stream_queue_buffer) stream_queue_buffer;
  decltype(&::pw_stream_update_params) stream_update_params;
};

// The library, loaded and initialised on the first call; later calls return the same. Fails
// with a text naming what is missing.
std::expected<const Library*, std::string> load_library();

}  // namespace zelvan::pipewire

#include "native/linux/pipewire/frame_stream.h"

// SPA's pod-building macros, PipeWire's only way to describe formats, expand to C99 compound
// literals and GNU statement expressions.
#pragma GCC diagnostic ignored "-Wpedantic"

#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <array>
#include <utility>

#include "native/linux/pipewire/pipewire_library.h"
#include "native/stop_request.h"

namespace zelvan::pipewire {

// What the stream's callbacks and the frames handed out share. A frame's owner holds the
// state, so the stream is destroyed only once the last frame is dropped.
struct FrameStream::State {
  const Library* lib = nullptr;
  pw_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  spa_hook listener{};
  spa_video_info_raw format{};
  bool has_format = false;
  std::string error;
  pw_buffer* newest = nullptr;  // dequeued, not yet handed out
  // Handed out last, kept while no newer frame came: the screen has not changed since.
  pw_buffer* kept = nullptr;
  int leases = 0;  // frames handed out and still held

  ~State() {
    if (stream != nullptr) lib->stream_destroy(stream);
    if (loop != nullptr) lib->loop_destroy(loop);
  }

  void give_back(pw_buffer*& buffer) {
    if (buffer != nullptr && stream != nullptr) lib->stream_queue_buffer(stream, buffer);
    buffer = nullptr;
  }
};

namespace {

using Clock = std::chrono::steady_clock;

bool order_of(spa_video_format format, PixelOrder& order) {
  switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA: order = PixelOrder::bgrx; return true;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA: order = PixelOrder::rgbx; return true;
    default: return false;
  }
}

void on_state_changed(void* data, pw_stream_state, pw_stream_state state, const char* error) {
  auto& s = *static_cast<FrameStream::State*>(data);
  if (state == PW_STREAM_STATE_ERROR) {
    s.error = std::string("the PipeWire stream failed: ") + (error != nullptr ? error : "no reason given");
  } else if (state == PW_STREAM_STATE_UNCONNECTED) {
    s.error = "the PipeWire stream was disconnected";
  }
}

void on_param_changed(void* data, std::uint32_t id, const spa_pod* param) {
  auto& s = *static_cast<FrameStream::State*>(data);
  if (param == nullptr || id != SPA_PARAM_Format) return;
  std::uint32_t media_type = 0, media_subtype = 0;
  if (spa_format_parse(param, &media_type, &media_subtype) < 0 || media_type != SPA_MEDIA_TYPE_video ||
      media_subtype != SPA_MEDIA_SUBTYPE_raw) {
    return;
  }
  spa_video_info_raw info{};
  if (spa_format_video_raw_parse(param, &info) < 0) return;
  s.format = info;
  s.has_format = true;
  // Buffers the process can map: memory file descriptors or plain memory.
  std::array<std::uint8_t, 256> storage{};
  spa_pod_builder b = SPA_POD_BUILDER_INIT(storage.data(), static_cast<std::uint32_t>(storage.size()));
  const spa_pod* params[1];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
      SPA_POD_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
  s.lib->stream_update_params(s.stream, params, 1);
}

void on_process(void* data) {
  auto& s = *static_cast<FrameStream::State*>(data);
  while (pw_buffer* b = s.lib->stream_dequeue_buffer(s.stream)) {
    const spa_data& d = b->buffer->datas[0];
    if (d.data == nullptr || d.chunk == nullptr || d.chunk->size == 0 ||
        (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) {
      s.lib->stream_queue_buffer(s.stream, b);  // a frame with no picture (a cursor update)
      continue;
    }
    s.give_back(s.newest);
    s.newest = b;
  }
}

void on_remove_buffer(void* data, pw_buffer* buffer) {
  auto& s = *static_cast<FrameStream::State*>(data);
  if (s.newest == buffer) s.newest = nullptr;
  if (s.kept == buffer) s.kept = nullptr;
}

const pw_stream_events kEvents = [] {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = on_state_changed;
  e.param_changed = on_param_changed;
  e.remove_buffer = on_remove_buffer;
  e.process = on_process;
  return e;
}();

// A frame a capture holds: its buffer is not given back while it lives.
struct Lease {
  explicit Lease(std::shared_ptr<FrameStream::State> s) : state(std::move(s)) { ++state->leases; }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { --state->leases; }
  std::shared_ptr<FrameStream::State> state;
};

}  // namespace

FrameStream::~FrameStream() = default;

std::expected<std::shared_ptr<FrameStream>, std::string> FrameStream::open(std::uint32_t node_id) {
  auto lib = load_library();
  if (!lib) return std::unexpected(lib.error());
  std::shared_ptr<FrameStream> fs(new FrameStream());
  auto state = std::make_shared<State>();
  state->lib = *lib;
  state->loop = state->lib->loop_new(nullptr);
  if (state->loop == nullptr) return std::unexpected("cannot make a PipeWire loop");
  state->stream = state->lib->stream_new_simple(
      state->loop, "zelvan-desktop screenshot",
      state->lib->properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE,
                                 "Screen", nullptr),
      &kEvents, state.get());
  if (state->stream == nullptr) return std::unexpected("cannot connect to PipeWire");
  std::array<std::uint8_t, 1024> storage{};
  spa_pod_builder b = SPA_POD_BUILDER_INIT(storage.data(), static_cast<std::uint32_t>(storage.size()));
  const spa_rectangle min_size = SPA_RECTANGLE(1, 1), max_size = SPA_RECTANGLE(16384, 16384),
                      default_size = SPA_RECTANGLE(1280, 720);
  const spa_fraction min_rate = SPA_FRACTION(0, 1), max_rate = SPA_FRACTION(1000, 1),
                     default_rate = SPA_FRACTION(60, 1);
  const spa_pod* params[1];
  params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
      &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
      SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
      SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                             SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
      SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&default_size, &min_size, &max_size),
      SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&default_rate, &min_rate, &max_rate)));
  const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
  if (state->lib->stream_connect(state->stream, PW_DIRECTION_INPUT, node_id, flags, params, 1) < 0) {
    return std::unexpected("cannot connect to the PipeWire node " + std::to_string(node_id));
  }
  fs->state_ = std::move(state);
  return fs;
}

std::expected<void, std::string> FrameStream::pump(Clock::time_point deadline) {
  State& s = *state_;
  const int fd = pw_loop_get_fd(s.loop);
  pw_loop_enter(s.loop);
  while (true) {
    pw_loop_iterate(s.loop, 0);
    if (!s.error.empty()) break;
    if (s.newest != nullptr || Clock::now() >= deadline) break;
    const WaitOutcome outcome = wait_readable(fd, deadline);
    if (outcome == WaitOutcome::stopped) {
      pw_loop_leave(s.loop);
      return std::unexpected(std::string(kStoppingText));
    }
    if (outcome == WaitOutcome::late) break;
  }
  pw_loop_leave(s.loop);
  if (!s.error.empty()) {
    failure_ = s.error;
    return std::unexpected(failure_);
  }
  return {};
}

std::expected<CapturedImage, std::string> FrameStream::newest(std::chrono::milliseconds limit) {
  if (broken()) return std::unexpected(failure_);
  State& s = *state_;
  // The frame handed out before is the screen still, unless a newer one came.
  if (auto pumped = pump(s.kept != nullptr ? Clock::now() : Clock::now() + limit); !pumped) {
    return std::unexpected(pumped.error());
  }
  if (s.newest != nullptr && s.leases == 0) {
    s.give_back(s.kept);
    s.kept = std::exchange(s.newest, nullptr);
  }
  pw_buffer* b = s.kept;
  if (b == nullptr) {
    return std::unexpected("the compositor sent no frame within " + std::to_string(limit.count()) + " ms");
  }
  PixelOrder order;
  if (!s.has_format || !order_of(s.format.format, order)) {
    return std::unexpected("the PipeWire stream has no pixel format screenshots can read");
  }
  const spa_data& d = b->buffer->datas[0];
  const std::uint32_t width = s.format.size.width, height = s.format.size.height;
  const std::size_t stride = d.chunk->stride > 0 ? static_cast<std::size_t>(d.chunk->stride) : std::size_t{width} * 4;
  const std::size_t needed = stride * (height - 1) + std::size_t{width} * 4;
  if (height == 0 || stride < std::size_t{width} * 4 || d.chunk->offset + needed > d.maxsize) {
    return std::unexpected("the PipeWire frame is smaller than its format says");
  }
  CapturedImage frame;
  frame.width = width;
  frame.height = height;
  frame.row_bytes = stride;
  frame.order = order;
  frame.bytes = std::span(static_cast<const std::uint8_t*>(d.data) + d.chunk->offset, needed);
  frame.owner = std::make_shared<Lease>(state_);
  return frame;
}

}  // namespace zelvan::pipewire

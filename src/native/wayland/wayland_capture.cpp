#include "native/wayland/wayland_capture.h"

#include <chrono>
#include <optional>

#include "native/wayland/protocols/wlr-screencopy-unstable-v1-client.h"

namespace zelvan::wayland {
namespace {

using namespace std::chrono_literals;

// A frame comes at the output's next repaint: a few refresh periods even on a busy machine.
constexpr auto kFrameLimit = 2000ms;

// What the frame's events have said so far.
struct FrameEvents {
  std::optional<FrameShape> shm;
  bool offers_done = false;
  bool y_invert = false;
  bool ready = false;
  bool failed = false;
};

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    .buffer = [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width,
                 std::uint32_t height, std::uint32_t stride) {
      static_cast<FrameEvents*>(data)->shm = FrameShape{format, width, height, stride};
    },
    .flags = [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
      static_cast<FrameEvents*>(data)->y_invert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
    },
    .ready = [](void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
      static_cast<FrameEvents*>(data)->ready = true;
    },
    .failed = [](void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameEvents*>(data)->failed = true; },
    .damage = [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {},
    .linux_dmabuf = [](void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {},
    .buffer_done = [](void* data, zwlr_screencopy_frame_v1*) {
      static_cast<FrameEvents*>(data)->offers_done = true;
    },
};

// The frame object, destroyed on every path.
struct FrameProxy {
  zwlr_screencopy_frame_v1* frame;
  ~FrameProxy() { zwlr_screencopy_frame_v1_destroy(frame); }
};

std::expected<void, std::string> prepare_buffer(Session& session, const FrameShape& shape) {
  auto& slot = session.shm_buffer();
  if (slot && slot->frame.takes(shape)) return {};
  // A capture still reading the kept memory keeps it; the next frame goes into new memory.
  slot.reset();
  auto frame = FrameMemory::make(shape);
  if (!frame) return std::unexpected(frame.error());
  auto buffer = std::make_unique<ShmBuffer>();
  buffer->frame = std::move(*frame);
  buffer->pool = wl_shm_create_pool(session.globals().shm, buffer->frame.memory->fd(),
                                    static_cast<std::int32_t>(shape.bytes()));
  buffer->buffer = wl_shm_pool_create_buffer(buffer->pool, 0, static_cast<std::int32_t>(shape.width),
                                             static_cast<std::int32_t>(shape.height),
                                             static_cast<std::int32_t>(shape.stride), shape.format);
  slot = std::move(buffer);
  return {};
}

}  // namespace

std::expected<CapturedImage, std::string> capture_output(Session& session, const Output& output) {
  const Globals& globals = session.globals();
  if (globals.screencopy == nullptr || globals.shm == nullptr) {
    return std::unexpected("the compositor of Wayland display " + session.display_name() +
                           " offers no screen capture (zwlr_screencopy_manager_v1)");
  }
  FrameEvents events;
  FrameProxy proxy{zwlr_screencopy_manager_v1_capture_output(globals.screencopy, 0, output.output)};
  zwlr_screencopy_frame_v1_add_listener(proxy.frame, &kFrameListener, &events);
  // Before version 3 the shm offer is the only one; from 3 on, buffer_done ends the offers.
  const bool offers_end = globals.screencopy_version >= 3;
  auto offered = session.dispatch_until(
      [&] { return events.failed || (offers_end ? events.offers_done : events.shm.has_value()); },
      kFrameLimit);
  if (!offered) return std::unexpected(offered.error());
  if (events.failed || !events.shm) return std::unexpected("the compositor refused to capture output " + output.record.name);
  if (auto prepared = prepare_buffer(session, *events.shm); !prepared) return std::unexpected(prepared.error());
  const ShmBuffer& buffer = *session.shm_buffer();
  zwlr_screencopy_frame_v1_copy(proxy.frame, buffer.buffer);
  auto copied = session.dispatch_until([&] { return events.ready || events.failed; }, kFrameLimit);
  if (!copied) return std::unexpected(copied.error());
  if (events.failed) return std::unexpected("the compositor failed to copy a frame of output " + output.record.name);
  auto image = buffer.frame.image(events.y_invert);
  if (image) image->orientation = capture_orientation(output.record.transform);
  return image;
}

void release_capture_buffer(Session& session) {
  if (!session.shm_buffer()) return;
  session.shm_buffer().reset();
  // The compositor unmaps its side once it reads the destroy requests. A connection that
  // broke meanwhile is found by the next call.
  static_cast<void>(session.flush());
}

}  // namespace zelvan::wayland

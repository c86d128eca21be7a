// One PipeWire video stream read as screenshots: connected to a node a compositor made (mutter's
// ScreenCast, later KDE's), it keeps the newest frame the compositor sent, mapped where it
// arrived, and hands it out in place. A compositor sends a frame when the screen changes, so
// the newest one is the screen as it is. Single-threaded: its loop runs only inside its calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "native/desktop.h"

namespace zelvan::pipewire {

class FrameStream {
 public:
  // A stream from node `node_id` of the PipeWire daemon of this session (PIPEWIRE_REMOTE, else
  // the default socket).
  static std::expected<std::shared_ptr<FrameStream>, std::string> open(std::uint32_t node_id);

  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;
  ~FrameStream();

  // The newest frame, after reading what arrived; waits up to `limit` for the first one. Its
  // owner keeps the buffer out of the compositor's hands, and the stream alive, while held.
  std::expected<CapturedImage, std::string> newest(std::chrono::milliseconds limit);

  // Failed for good (the node went away, or the daemon): open a new one.
  bool broken() const { return !failure_.empty(); }

  struct State;

 private:
  FrameStream() = default;
  std::expected<void, std::string> pump(std::chrono::steady_clock::time_point deadline);

  std::shared_ptr<State> state_;
  std::string failure_;
  friend struct StreamCallbacks;
};

}  // namespace zelvan::pipewire

// The one record of the process, passed by reference down every request.
#pragma once

#include <cstdint>
#include <optional>

#include "image/screenshot_png.h"
#include "native/clock.h"
#include "native/desktop.h"
#include "native/input_controller.h"

namespace zelvan {

// The link between the latest screenshot's pixels (`image`) and the display's bounds in global
// points (`screen`).
struct ScreenMapping {
  std::uint64_t display = 0;
  Rect screen;
  Size image{1, 1};
  friend bool operator==(const ScreenMapping&, const ScreenMapping&) = default;
};

// What a mapping was made of: the display as it was listed then, and the desktop's display
// generation just before (absent where the desktop cannot tell one).
struct MappedDisplay {
  DisplayInfo display;
  std::optional<std::uint64_t> generation;
  // False for map_point's implicit set-up, whose display the client never saw.
  bool shown = false;
  friend bool operator==(const MappedDisplay&, const MappedDisplay&) = default;
};

struct ServerState {
  ServerState(Desktop& desktop, Clock& clock) : desktop(desktop), clock(clock) {}

  // Written together, only by a successful screenshot and by map_point's implicit set-up;
  // map_point moves the two indexes along when the mapped display moved in the list.
  std::optional<ScreenMapping> screen_mapping;
  std::optional<std::uint64_t> last_display;
  std::optional<MappedDisplay> mapped_display;
  std::optional<InputController> input_controller;
  // The screenshot pipeline's threads and buffers, kept from one screenshot to the next.
  ScreenshotEncoder screenshot_encoder;

  Desktop& desktop;
  Clock& clock;
};

}  // namespace zelvan

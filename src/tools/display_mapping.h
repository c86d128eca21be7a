// Which display a screenshot shows, how large the screenshot becomes, and how a position
// in its pixels becomes a global screen point.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"
#include "native/desktop.h"
#include "tools/server_state.h"

namespace zelvan {

// The pixels of a screenshot as the client receives it.
using ImageSize = Size;

// The index a tool's `display` argument asks for (absent when it asks for none).
std::optional<std::uint64_t> requested_display(const JsonValue& arguments);

std::expected<std::uint64_t, std::string> select_display(const ServerState& state,
                                                         const std::vector<DisplayInfo>& displays,
                                                         std::optional<std::uint64_t> requested);

// Long side at most 1400 pixels, never enlarged, no side 0.
ImageSize screenshot_size(std::uint32_t width, std::uint32_t height);

// What a pointer tool answers, acting on nothing, once the display of the latest screenshot
// is gone or has another name, position, size or scale.
inline constexpr std::string_view kDisplayChangedText =
    "the display changed since the last screenshot; take a new screenshot";

// Makes `display` (entry `chosen` of the display list), shown to the client at `image`
// pixels, the reference of every later position. `generation` is the desktop's display
// generation taken before the list was.
void record_mapping(ServerState& state, std::uint64_t chosen, const DisplayInfo& display,
                    ImageSize image, std::optional<std::uint64_t> generation);

// Reads the two coordinates under `x_key` and `y_key` and maps them onto the screen of
// the latest screenshot, setting up a mapping of the default display if there is none yet.
// Fails with kDisplayChangedText when the screenshot's display changed since; the displays
// are listed again only when the desktop's display generation moved.
std::expected<Point, std::string> map_point(ServerState& state, const JsonValue& arguments,
                                                  std::string_view x_key, std::string_view y_key);

}  // namespace zelvan

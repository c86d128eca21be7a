#include "tools/screenshot_tool.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "common/numeric.h"
#include "json/json_writer.h"
#include "tools/display_mapping.h"
#include "image/screenshot_png.h"
#include "tools/screen_recording_refusal.h"

namespace zelvan {

namespace {

constexpr std::string_view kCoordinatesNote =
    "Coordinates for click/move/drag/scroll are in this screenshot's pixels.";

// A back end is expected to deliver whole frames; one that does not must not crash the
// pipeline, which reads width × height pixels where the capture left them.
std::expected<PixelRows, std::string> frame_rows(const CapturedImage& image) {
  if (image.width == 0 || image.height == 0) return std::unexpected("the captured image is empty");
  const std::size_t row = std::size_t{image.width} * 4;
  if (image.row_bytes < row || image.bytes.size() / image.row_bytes < image.height - 1 ||
      image.bytes.size() - (image.height - 1) * image.row_bytes < row) {
    return std::unexpected("the captured image holds fewer pixels than its size");
  }
  return PixelRows{image.width, image.height,       image.row_bytes,
                   image.order, image.bytes.data(), image.orientation};
}

JsonValue finite_or_null(double value) {
  return std::isfinite(value) ? JsonValue(value) : JsonValue();
}

struct Shot {
  std::uint64_t index = 0;
  std::uint64_t display_count = 0;
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  ImageSize size;
};

JsonValue information(const DisplayInfo& display, const Shot& shot) {
  // Screen points per screenshot pixel, to three decimals.
  const double scale = round_half_away_from_zero(static_cast<double>(display.bounds.width) /
                                                 shot.size.width * 1000.0) /
                       1000.0;
  JsonValue::Object o;
  o.emplace("device_scale_factor", finite_or_null(static_cast<double>(display.scale_factor)));
  o.emplace("display", shot.index);
  o.emplace("displays", shot.display_count);
  o.emplace("height", shot.size.height);
  o.emplace("name", display.name);
  o.emplace("note", std::string(kCoordinatesNote));
  o.emplace("physical_height", shot.physical_height);
  o.emplace("physical_width", shot.physical_width);
  o.emplace("scale", finite_or_null(scale));
  o.emplace("screen_origin",
            JsonValue::array({JsonValue(display.bounds.x), JsonValue(display.bounds.y)}));
  o.emplace("screen_size",
            JsonValue::array({JsonValue(display.bounds.width), JsonValue(display.bounds.height)}));
  o.emplace("width", shot.size.width);
  return JsonValue(std::move(o));
}

}  // namespace

// The state changes only once the PNG exists; every earlier failure leaves it as it was.
ToolOutcome screenshot_tool(ServerState& state, const JsonValue& arguments) {
  Desktop& desktop = state.desktop;
  // Taken first, so that a change while the screenshot is made shows at the next position.
  const auto generation = desktop.display_generation();
  auto displays = desktop.list_displays();
  if (!displays) return std::unexpected(std::move(displays.error()));
  auto chosen = select_display(state, *displays, requested_display(arguments));
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  const std::uint64_t index = *chosen;
  const DisplayInfo display = std::move((*displays)[index]);

  // Checked after the choice, so that a display that does not exist is reported as such.
  if (!desktop.screen_recording_granted())
    return std::unexpected(screen_recording_refusal("화면 기록 권한이 없습니다."));

  const auto ids = desktop.active_display_ids();
  if (!ids) return std::unexpected("cannot list displays: " + ids.error());
  if (index >= ids->size()) {
    return std::unexpected("display " + std::to_string(index) + " does not exist");
  }
  auto captured = desktop.capture_display((*ids)[index]);
  if (!captured) return std::unexpected("screen capture failed: " + captured.error());
  const auto frame = frame_rows(*captured);
  if (!frame) return std::unexpected("screen capture failed: " + frame.error());

  // The picture as the display shows it, a turned display's rows turned.
  const std::uint32_t width = frame->picture_width();
  const std::uint32_t height = frame->picture_height();
  const Shot shot{index, displays->size(), width, height, screenshot_size(width, height)};
  // A capture whose rows are still arriving fails as a capture, not as an encoding.
  bool arrival_failed = false;
  RowArrival arrival;
  if (captured->more_rows) {
    arrival = [&]() {
      auto rows = captured->more_rows();
      arrival_failed = !rows;
      return rows;
    };
  }
  auto png = state.screenshot_encoder.encode(*frame, shot.size.width, shot.size.height, arrival);
  *captured = CapturedImage{};  // frees the capture's buffer for the next one
  if (!png) {
    return std::unexpected((arrival_failed ? "screen capture failed: " : "png encode failed: ") + png.error());
  }

  record_mapping(state, index, display, shot.size, generation);
  std::string text = to_json(information(display, shot));
  ToolResult result;
  result.content.emplace_back(
      ImageContent{std::make_shared<const std::vector<std::uint8_t>>(std::move(*png)), "image/png"});
  result.content.emplace_back(TextContent{std::move(text)});
  return result;
}

void release_screenshot_memory(ServerState& state) {
  state.desktop.release_capture_memory();
  state.screenshot_encoder.release();
}

}  // namespace zelvan

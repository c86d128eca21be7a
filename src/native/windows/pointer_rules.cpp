#include "native/windows/pointer_rules.h"

#include <algorithm>
#include <limits>

namespace zelvan::windows {
namespace {

constexpr std::int64_t kAbsoluteMax = 65535;
constexpr std::int32_t kWheelDelta = 120;
// The most lines one event carries: its delta stays well inside a signed 32-bit mouseData.
constexpr std::int64_t kLinesPerEvent = std::numeric_limits<std::int32_t>::max() / kWheelDelta / 2;

constexpr std::uint32_t kLeftDown = 0x0002;
constexpr std::uint32_t kLeftUp = 0x0004;
constexpr std::uint32_t kRightDown = 0x0008;
constexpr std::uint32_t kRightUp = 0x0010;
constexpr std::uint32_t kMiddleDown = 0x0020;
constexpr std::uint32_t kMiddleUp = 0x0040;

std::int32_t normalised(std::int32_t value, std::int32_t origin, std::uint32_t extent) {
  if (extent <= 1) return 0;
  const std::int64_t offset = std::clamp<std::int64_t>(std::int64_t{value} - origin, 0, extent - 1);
  const std::int64_t span = std::int64_t{extent} - 1;
  return static_cast<std::int32_t>((offset * kAbsoluteMax + span / 2) / span);
}

}  // namespace

AbsolutePosition absolute_position(Point point, const Rect& desktop) {
  return {normalised(point.x, desktop.x, desktop.width), normalised(point.y, desktop.y, desktop.height)};
}

std::uint32_t button_flags(MouseButton button, bool down, bool swapped) {
  if (swapped && button != MouseButton::middle) {
    button = button == MouseButton::left ? MouseButton::right : MouseButton::left;
  }
  switch (button) {
    case MouseButton::left: return down ? kLeftDown : kLeftUp;
    case MouseButton::right: return down ? kRightDown : kRightUp;
    case MouseButton::middle: return down ? kMiddleDown : kMiddleUp;
  }
  return 0;
}

std::vector<std::int32_t> wheel_deltas(ScrollAxis axis, std::int32_t lines) {
  const std::int32_t sign = axis == ScrollAxis::vertical ? -1 : 1;
  std::vector<std::int32_t> deltas;
  std::int64_t left = lines;
  while (left != 0) {
    const std::int64_t step = std::clamp(left, -kLinesPerEvent, kLinesPerEvent);
    deltas.push_back(static_cast<std::int32_t>(sign * step * kWheelDelta));
    left -= step;
  }
  return deltas;
}

}  // namespace zelvan::windows

#include "tools/pointer_tools.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "common/numeric.h"
#include "tools/arguments.h"
#include "tools/display_mapping.h"
#include "tools/input_session.h"

namespace zelvan {
namespace {

using namespace std::chrono_literals;

// Every button or wheel event follows a move and a pause, so that applications have seen
// the pointer arrive before they are asked to act there.
constexpr auto kSettleBeforeButton = 30ms;
constexpr auto kBetweenDoubleClicks = 40ms;
constexpr auto kDragHold = 40ms;
constexpr auto kDragStepPause = 15ms;
constexpr int kDragSteps = 12;
constexpr std::int32_t kMaxScrollLines = 50;

// "(x, y)" as the replies write a screen point.
std::string point_text(Point p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::expected<MouseButton, std::string> button_argument(const JsonValue& arguments) {
  const std::string name = optional_string(arguments, "button").value_or("left");
  if (name == "left" || name.empty()) return MouseButton::left;
  if (name == "right") return MouseButton::right;
  if (name == "middle") return MouseButton::middle;
  return std::unexpected("unknown button: " + name);
}

std::string_view button_name(MouseButton button) {
  switch (button) {
    case MouseButton::left: return "left";
    case MouseButton::right: return "right";
    case MouseButton::middle: return "middle";
  }
  return "left";
}

// Moves to `to` and waits before the button or wheel event that follows.
std::expected<void, std::string> move_and_settle(ServerState& state, Point to,
                                                 std::chrono::milliseconds pause) {
  if (auto moved = move_pointer(state, to.x, to.y); !moved) return moved;
  state.clock.sleep_for(pause);
  return {};
}

// The intermediate points of a drag, ending exactly on `to`.
Point drag_step(Point from, Point to, int step) {
  const double t = static_cast<double>(step) / kDragSteps;
  const auto along = [t](std::int32_t a, std::int32_t b) {
    return saturating_round<std::int32_t>(a + t * (static_cast<double>(b) - a));
  };
  return {along(from.x, to.x), along(from.y, to.y)};
}

// The moves of a drag with the button down; stops at the first failure.
std::expected<void, std::string> drag_moves(ServerState& state, Point from, Point to) {
  for (int step = 1; step <= kDragSteps; ++step) {
    state.clock.sleep_for(kDragStepPause);
    const Point p = drag_step(from, to, step);
    if (auto moved = move_pointer(state, p.x, p.y); !moved) return moved;
  }
  return {};
}

std::int32_t scroll_amount(std::optional<double> value, std::int32_t absent) {
  return value ? saturating_round<std::int32_t>(*value) : absent;
}

ToolOutcome done(std::expected<void, std::string> outcome, std::string text) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return text_result(std::move(text));
}

}  // namespace

ToolOutcome move_tool(ServerState& state, const JsonValue& arguments) {
  auto to = map_point(state, arguments, "x", "y");
  if (!to) return std::unexpected(std::move(to.error()));
  return done(move_pointer(state, to->x, to->y), "moved to screen " + point_text(*to));
}

ToolOutcome click_tool(ServerState& state, const JsonValue& arguments) {
  auto at = map_point(state, arguments, "x", "y");
  if (!at) return std::unexpected(std::move(at.error()));
  auto button = button_argument(arguments);
  if (!button) return std::unexpected(std::move(button.error()));
  if (auto settled = move_and_settle(state, *at, kSettleBeforeButton); !settled) {
    return std::unexpected(std::move(settled.error()));
  }
  return done(mouse_button(state, *button, Direction::click),
              "clicked " + std::string(button_name(*button)) + " at screen " + point_text(*at));
}

ToolOutcome double_click_tool(ServerState& state, const JsonValue& arguments) {
  auto at = map_point(state, arguments, "x", "y");
  if (!at) return std::unexpected(std::move(at.error()));
  if (auto settled = move_and_settle(state, *at, kSettleBeforeButton); !settled) {
    return std::unexpected(std::move(settled.error()));
  }
  if (auto first = mouse_button(state, MouseButton::left, Direction::click); !first) {
    return std::unexpected(std::move(first.error()));
  }
  // Well inside the double-click interval, so the second click gets click state 2.
  state.clock.sleep_for(kBetweenDoubleClicks);
  return done(mouse_button(state, MouseButton::left, Direction::click),
              "double-clicked at screen " + point_text(*at));
}

ToolOutcome drag_tool(ServerState& state, const JsonValue& arguments) {
  auto from = map_point(state, arguments, "x1", "y1");
  if (!from) return std::unexpected(std::move(from.error()));
  auto to = map_point(state, arguments, "x2", "y2");
  if (!to) return std::unexpected(std::move(to.error()));
  if (auto settled = move_and_settle(state, *from, kDragHold); !settled) {
    return std::unexpected(std::move(settled.error()));
  }
  if (auto pressed = mouse_button(state, MouseButton::left, Direction::press); !pressed) {
    return std::unexpected(std::move(pressed.error()));
  }
  // Once the button is down it is released whatever happens, so that it never stays held.
  const auto moved = drag_moves(state, *from, *to);
  state.clock.sleep_for(kDragHold);
  const auto released = mouse_button(state, MouseButton::left, Direction::release);
  return done(moved ? released : moved,
              "dragged from screen " + point_text(*from) + " to " + point_text(*to));
}

ToolOutcome scroll_tool(ServerState& state, const JsonValue& arguments) {
  auto at = map_point(state, arguments, "x", "y");
  if (!at) return std::unexpected(std::move(at.error()));
  const std::int32_t dx = scroll_amount(optional_number(arguments, "dx"), 0);
  // Without any dx the call means "scroll down a little"; with one it means exactly that.
  const std::int32_t dy =
      scroll_amount(optional_number(arguments, "dy"), arguments.find("dx") == nullptr ? 3 : 0);
  if (auto settled = move_and_settle(state, *at, kSettleBeforeButton); !settled) {
    return std::unexpected(std::move(settled.error()));
  }
  const auto clamp = [](std::int32_t lines) {
    return std::clamp(lines, -kMaxScrollLines, kMaxScrollLines);
  };
  return done(scroll_wheel(state, clamp(dx), clamp(dy)),
              "scrolled dx=" + std::to_string(dx) + " dy=" + std::to_string(dy) + " at screen " +
                  point_text(*at));
}

}  // namespace zelvan

// Points and rectangles in the desktop's integer coordinates, shared by every layer: positions
// are signed 32-bit (a display may lie left of or above the main one), sizes unsigned 32-bit.
// Values that arrive in other types are converted where they are read from the system.
#pragma once

#include <cstdint>

namespace zelvan {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  constexpr Point origin() const { return {x, y}; }
  constexpr bool has_area() const { return width > 0 && height > 0; }
  // The first column and row past the rectangle, in 64 bits so that no sum wraps.
  constexpr std::int64_t right() const { return std::int64_t{x} + width; }
  constexpr std::int64_t bottom() const { return std::int64_t{y} + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace zelvan

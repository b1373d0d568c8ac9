/*
 * Plain value types for pixel geometry. Rect stores its four edges and derives its width, height
 * and emptiness from them.
 */
#pragma once
// Points, sizes and rectangles in pixels. Rectangles exclude their right and
// bottom edges, so a rectangle's width is right - left.

#include <algorithm>
#include <cstdint>

namespace qv::platform {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static constexpr Rect fromSize(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
  }
  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  // A rectangle with right at or left of left, or bottom at or above top, holds no pixels.
  constexpr bool empty() const { return right <= left || bottom <= top; }
  constexpr bool contains(Point p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  // Disjoint rectangles give an inverted result: {0,0,5,5} with {8,0,10,5} gives {8,0,5,5}, whose
  // width is -3, so test it with empty().
  constexpr Rect intersect(const Rect& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
            std::min(bottom, o.bottom)};
  }
  constexpr Rect offset(int dx, int dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace qv::platform

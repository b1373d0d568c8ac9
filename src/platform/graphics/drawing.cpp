#include "platform/graphics/drawing.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace qv::platform {

namespace {

// Draws the pen's pixel for the step-th pixel along a line or outline.
void plot(Surface& target, int x, int y, const Pen& pen, int step) {
  if (pen.dashed && step % (kDashOn + kDashOff) >= kDashOn) return;
  target.setPixel(x, y, pen.colour);
}

// The pixel columns [first, last] of row y inside the ellipse of box, or
// none; pixel centres at +0.5 inside the ellipse through the box's edges.
bool ellipseSpan(const Rect& box, int y, int& first, int& last) {
  const double rx = box.width() / 2.0, ry = box.height() / 2.0;
  const double cx = box.left + rx, cy = box.top + ry;
  const double dy = (y + 0.5 - cy) / ry;
  if (dy * dy > 1.0) return false;
  const double half = rx * std::sqrt(1.0 - dy * dy);
  first = static_cast<int>(std::ceil(cx - half - 0.5));
  last = static_cast<int>(std::floor(cx + half - 0.5));
  return first <= last;
}

}  // namespace

void drawLine(Surface& target, Point from, Point to, const Pen& pen) {
  const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
  const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  int err = dx + dy, x = from.x, y = from.y;
  for (int step = 0; x != to.x || y != to.y; ++step) {
    plot(target, x, y, pen, step);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void drawRectangle(Surface& target, const Rect& rect, std::optional<Pen> outline,
                   std::optional<Colour> fill) {
  if (rect.empty()) return;
  if (!outline) {
    if (fill) target.fill(rect, *fill);
    return;
  }
  if (fill) target.fill({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, *fill);
  const int r = rect.right - 1, b = rect.bottom - 1;
  // Clockwise from the top left, so dashes run round the corners.
  drawLine(target, {rect.left, rect.top}, {r, rect.top}, *outline);
  drawLine(target, {r, rect.top}, {r, b}, *outline);
  drawLine(target, {r, b}, {rect.left, b}, *outline);
  drawLine(target, {rect.left, b}, {rect.left, rect.top}, *outline);
  if (r == rect.left || b == rect.top) plot(target, r, b, *outline, 0);
}

void drawEllipse(Surface& target, const Rect& box, std::optional<Pen> outline,
                 std::optional<Colour> fill) {
  if (box.empty()) return;
  const int rows = box.height();
  std::vector<int> first(rows), last(rows);
  std::vector<bool> present(rows);
  for (int i = 0; i < rows; ++i) present[i] = ellipseSpan(box, box.top + i, first[i], last[i]);
  const auto inside = [&](int i, int x) {
    return i >= 0 && i < rows && present[i] && x >= first[i] && x <= last[i];
  };
  int step = 0;
  for (int i = 0; i < rows; ++i) {
    if (!present[i]) continue;
    const int y = box.top + i;
    for (int x = first[i]; x <= last[i]; ++x) {
      // Edge pixels have a neighbour outside the ellipse.
      const bool edge =
          !inside(i - 1, x) || !inside(i + 1, x) || !inside(i, x - 1) || !inside(i, x + 1);
      if (edge && outline)
        plot(target, x, y, *outline, step++);
      else if (fill)
        target.setPixel(x, y, *fill);
    }
  }
}

}  // namespace qv::platform

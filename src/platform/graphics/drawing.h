#pragma once
// One-pixel lines, rectangles and ellipses on surfaces, clipped to them.
// Rectangles and ellipse boxes exclude their right and bottom edges; a line
// does not draw its end point, so lines can be chained.

#include <optional>

#include "platform/graphics/colour.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"

namespace qv::platform {

struct Pen {
  Colour colour;
  // Dashes of kDashOn pixels with gaps of kDashOff pixels that leave the
  // surface untouched.
  bool dashed = false;
};

inline constexpr int kDashOn = 3;
inline constexpr int kDashOff = 3;

void drawLine(Surface& target, Point from, Point to, const Pen& pen);
// The outline on the rectangle's outermost pixels and the fill inside it;
// either may be absent.
void drawRectangle(Surface& target, const Rect& rect, std::optional<Pen> outline,
                   std::optional<Colour> fill);
// The ellipse inscribed in box: outline on its edge pixels, fill inside.
// A filled circle without an outline is drawEllipse(box, {}, colour).
void drawEllipse(Surface& target, const Rect& box, std::optional<Pen> outline,
                 std::optional<Colour> fill);

}  // namespace qv::platform

/*
 * Draws shapes with smoothed edges on 16-bit 565 surfaces. Each shape is a test on continuous
 * pixel coordinates that is passed to coverFill. coverFill samples a 4 by 4 grid in every pixel;
 * it writes the plain colour when all samples are inside and blends by the inside share otherwise.
 * Rounded rectangles use plain fills for their straight parts and send only the four corner
 * squares through coverFill. Strokes test the distance to a segment, and the icons draw a text
 * glyph over a filled shape. LookMetrics scales pixel sizes from a 240-pixel-wide reference.
 */
#include "platform/chrome/device_look.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/text.h"

namespace qv::platform {

namespace {

// Samples per pixel side when edges are smoothed.
constexpr int kSamples = 4;

// This is a linear mix per channel weighted by coverage / full. For example, 8 of 16 samples
// mixing a channel of 0 with 200 gives 100, and integer division truncates.
uint16_t blend(uint16_t under, Colour over, int coverage, int full) {
  const Colour u = unpack565(under);
  const auto mix = [&](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((a * (full - coverage) + b * coverage) / full);
  };
  return pack565({mix(u.r, over.r), mix(u.g, over.g), mix(u.b, over.b)});
}

// Fills the pixels of box that inside() covers, smoothing the edges by the
// share of samples inside each pixel. inside takes pixel coordinates.
template <typename Inside>
void coverFill(Surface& target, const Rect& box, Colour colour, Inside inside) {
  // Clipping to the target's bounds keeps every row pointer and x index inside the surface.
  const Rect area = box.intersect(target.bounds());
  const uint16_t solid = pack565(colour);
  constexpr int full = kSamples * kSamples;
  for (int y = area.top; y < area.bottom; ++y) {
    uint16_t* row = target.row(y);
    for (int x = area.left; x < area.right; ++x) {
      int count = 0;
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i)
          if (inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples)) ++count;
      // Full coverage writes without reading the pixel; a count of 0 leaves the pixel untouched.
      if (count == full)
        row[x] = solid;
      else if (count > 0)
        row[x] = blend(row[x], colour, count, full);
    }
  }
}

// The point is projected onto the line through a and b, and t is clamped to 0..1. Beyond either
// end this measures to the nearest endpoint, which gives strokes round ends. A zero-length segment
// measures to a.
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double qx = ax + t * dx - px, qy = ay + t * dy - py;
  return std::sqrt(qx * qx + qy * qy);
}

void fillCircle(Surface& target, const Rect& box, Colour colour) {
  const double cx = box.left + box.width() / 2.0, cy = box.top + box.height() / 2.0;
  // The radius is half the smaller side, so a non-square box gets a circle centred in it.
  const double r = std::min(box.width(), box.height()) / 2.0;
  coverFill(target, box, colour,
            [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
}

// A stroke from a to b, thickness pixels wide with round ends.
void stroke(Surface& target, double ax, double ay, double bx, double by, double thickness,
            Colour colour) {
  // The box grows by the whole thickness on each side, plus one on the exclusive right and bottom
  // edges, so the round ends fit inside it.
  const int pad = static_cast<int>(std::ceil(thickness));
  const Rect box{static_cast<int>(std::min(ax, bx)) - pad, static_cast<int>(std::min(ay, by)) - pad,
                 static_cast<int>(std::max(ax, bx)) + pad + 1,
                 static_cast<int>(std::max(ay, by)) + pad + 1};
  coverFill(target, box, colour, [&](double x, double y) {
    return segmentDistance(x, y, ax, ay, bx, by) <= thickness / 2;
  });
}

void drawGlyph(Surface& target, const Rect& box, std::u16string_view glyph, Colour colour) {
  TextFormat centred;
  centred.horizontal = HAlign::Centre;
  centred.vertical = VAlign::Centre;
  drawText(target, Font::create(box.height() * 3 / 4, kWeightBold, true), glyph, box, centred,
           colour);
}

}  // namespace

// A width of 0 or less falls back to the 240 reference, so scale returns the reference sizes.
LookMetrics::LookMetrics(int screenWidth) : width_(screenWidth > 0 ? screenWidth : 240) {}

Font LookMetrics::font(bool bold) const {
  return Font::create(fontHeight(), bold ? kWeightBold : kWeightNormal, true);
}

void fillRoundRect(Surface& target, const Rect& rect, int radius, Colour colour) {
  if (rect.empty()) return;
  // The radius is held to half the smaller side: a 40 by 20 rectangle asked for 15 gets 10.
  radius = std::clamp(radius, 0, std::min(rect.width(), rect.height()) / 2);
  if (radius == 0) {
    target.fill(rect, colour);
    return;
  }
  // The three fills cover everything except the four radius-sized corner squares: a full-height
  // middle band and two side bands between the corners.
  target.fill({rect.left + radius, rect.top, rect.right - radius, rect.bottom}, colour);
  target.fill({rect.left, rect.top + radius, rect.left + radius, rect.bottom - radius}, colour);
  target.fill({rect.right - radius, rect.top + radius, rect.right, rect.bottom - radius}, colour);
  const double r = radius;
  // Each corner square is tested against a circle centred on its inner point, for example (left +
  // r, top + r) for the top left corner.
  const auto corner = [&](int left, int top, double cx, double cy) {
    coverFill(target, Rect::fromSize(left, top, radius, radius), colour, [&](double x, double y) {
      return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    });
  };
  corner(rect.left, rect.top, rect.left + r, rect.top + r);
  corner(rect.right - radius, rect.top, rect.right - r, rect.top + r);
  corner(rect.left, rect.bottom - radius, rect.left + r, rect.bottom - r);
  corner(rect.right - radius, rect.bottom - radius, rect.right - r, rect.bottom - r);
}

void frameRoundRect(Surface& target, const Rect& rect, int radius, int thickness, Colour border,
                    Colour fill) {
  fillRoundRect(target, rect, radius, border);
  const Rect inside{rect.left + thickness, rect.top + thickness, rect.right - thickness,
                    rect.bottom - thickness};
  // The inner radius shrinks by the thickness so the curves stay concentric. A border thicker than
  // the radius gives square inner corners.
  fillRoundRect(target, inside, std::max(0, radius - thickness), fill);
}

void dimArea(Surface& target, const Rect& area, int percent) {
  const Rect a = area.intersect(target.bounds());
  // The percent is clamped, so 30 keeps 70 / 100 of each channel and 150 turns the area black.
  const int keep = 100 - std::clamp(percent, 0, 100);
  for (int y = a.top; y < a.bottom; ++y) {
    uint16_t* row = target.row(y);
    for (int x = a.left; x < a.right; ++x) {
      const Colour c = unpack565(row[x]);
      row[x] =
          pack565({static_cast<uint8_t>(c.r * keep / 100), static_cast<uint8_t>(c.g * keep / 100),
                   static_cast<uint8_t>(c.b * keep / 100)});
    }
  }
}

void fillArrow(Surface& target, const Rect& box, bool down, Colour colour) {
  const double l = box.left, r = box.right, t = box.top, b = box.bottom, cx = (l + r) / 2;
  // Pointing down puts the wide base along the top edge and the tip at the bottom.
  const double baseY = down ? t : b, tipY = down ? b : t;
  coverFill(target, box, colour, [&](double x, double y) {
    const double share = (y - baseY) / (tipY - baseY);  // 0 at the base, 1 at the tip
    if (share < 0 || share > 1) return false;
    // The half width runs from half the box's width at the base to 0 at the tip: with a box 10
    // wide, a share of 0.5 gives 2.5.
    const double half = (r - l) / 2 * (1 - share);
    return x >= cx - half && x <= cx + half;
  });
}

void drawTick(Surface& target, const Rect& box, int thickness, Colour colour) {
  const double w = box.width(), h = box.height(), l = box.left, t = box.top;
  // A short leg goes down from the left to a low point left of centre, and a long leg rises from
  // there to the upper right.
  const double ax = l + 0.18 * w, ay = t + 0.52 * h;
  const double mx = l + 0.42 * w, my = t + 0.76 * h;
  const double bx = l + 0.84 * w, by = t + 0.26 * h;
  stroke(target, ax, ay, mx, my, thickness, colour);
  stroke(target, mx, my, bx, by, thickness, colour);
}

void drawMessageIcon(Surface& target, const Rect& box, MessageIcon icon) {
  const double w = box.width();
  switch (icon) {
    case MessageIcon::Error: {
      fillCircle(target, box, {204, 44, 44});
      // The cross's ends are inset by 32% of the width and its strokes are 11% of the width thick,
      // at least 2 pixels.
      const double in = 0.32 * w, thick = std::max(2.0, 0.11 * w);
      stroke(target, box.left + in, box.top + in, box.right - in, box.bottom - in, thick, kWhite);
      stroke(target, box.right - in, box.top + in, box.left + in, box.bottom - in, thick, kWhite);
      break;
    }
    case MessageIcon::Warning: {
      fillArrow(target, box, false, {236, 164, 24});
      // The glyph is centred in the lower three quarters, where the upward triangle is wide enough
      // to hold it.
      const Rect lower{box.left, box.top + box.height() / 4, box.right, box.bottom};
      drawGlyph(target, lower, u"!", look::kText);
      break;
    }
    case MessageIcon::Information:
      fillCircle(target, box, look::kAccent);
      drawGlyph(target, box, u"i", kWhite);
      break;
    case MessageIcon::Question:
      fillCircle(target, box, look::kAccent);
      drawGlyph(target, box, u"?", kWhite);
      break;
  }
}

}  // namespace qv::platform

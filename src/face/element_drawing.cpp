#include "face/element_drawing.h"

#include <algorithm>
#include <cmath>

#include "face/face_fonts.h"
#include "platform/graphics/text.h"

namespace qv::face {

namespace {

using platform::Rect;
using platform::Surface;
using skin::SkinBitmap;
using skin::SkinElement;

constexpr double kTwoPi = 6.283185306;
// Offsets inside a wheel's square are limited to this, so that a wild stored
// radius cannot overflow the arithmetic; anything this far out is off the square anyway.
constexpr int32_t kMaxOffset = 1 << 16;

int32_t limitOffset(int32_t value) {
  return std::clamp(value, -kMaxOffset, kMaxOffset);
}

// Draws picture transparently at (x, y), cut to size (the size of the look's
// first picture, which every look of a control is drawn with).
void drawCut(Surface& target, const SkinBitmap& picture, int x, int y, int width, int height) {
  if (!picture.loaded || width <= 0 || height <= 0) return;
  const Rect from{0, 0, width, height};
  target.copyKeyed(picture.surface, from.offset(x, y), from);
}

void drawLook(Surface& target, const SkinElement& element, size_t first, int32_t look, int x,
              int y) {
  const SkinBitmap& sizer = element.bitmap(first);
  drawCut(target, element.bitmap(first + static_cast<size_t>(look)), x, y, sizer.width,
          sizer.height);
}

int32_t lookOf(bool pressed, bool active) {
  return static_cast<int32_t>(active ? (pressed ? skin::Look::ActivePressed : skin::Look::Active)
                                     : (pressed ? skin::Look::Pressed : skin::Look::Normal));
}

platform::TextFormat formatOf(const skin::TextBoxLayout& box) {
  platform::TextFormat format;
  format.horizontal = box.horizontal == 1   ? platform::HAlign::Centre
                      : box.horizontal == 2 ? platform::HAlign::Right
                                            : platform::HAlign::Left;
  format.vertical = box.vertical == 1   ? platform::VAlign::Centre
                    : box.vertical == 2 ? platform::VAlign::Bottom
                                        : platform::VAlign::Top;
  format.wordWrap = true;
  format.wordEllipsis = true;
  return format;
}

void drawTextAt(Surface& target, const skin::TextBoxLayout& box, const DisplayTables& tables,
                const Rect& rect, bool clearType) {
  const std::u16string& text = tables.text(box.slot);
  if (text.empty()) return;
  const platform::Font font = makeFont(box.fontHeight, box.bold, clearType);
  if (!font.valid()) return;
  platform::drawText(target, font, text, rect, formatOf(box),
                     platform::colourFromValue(box.colour));
}

struct SliderParts {
  int fill = 0;
  const SkinBitmap* thumb = nullptr;  // null without a thumb
  int margin = 0;
  int thumbTop = 0;
};

SliderParts sliderParts(const SkinElement& slider, double value) {
  const skin::SliderLayout s = slider.slider();
  SliderParts parts;
  // Values outside 0..1 (a position past the reported duration) are drawn at
  // the ends, so the thumb never leaves the area that is restored under it.
  const double shown = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
  parts.fill = static_cast<int>(shown * s.width);
  const SkinBitmap& thumb = slider.bitmap(skin::picture::SliderThumb);
  if (s.thumb && thumb.loaded) {
    parts.thumb = &thumb;
    parts.margin = thumb.width / 2 + 1;
    parts.thumbTop = s.top + (s.height - thumb.height) / 2;
  }
  return parts;
}

}  // namespace

void drawButton(Surface& target, const SkinElement& button, const DisplayTables& tables) {
  const skin::ButtonLayout b = button.button();
  const bool pressed = button.pressState == static_cast<int32_t>(skin::PressState::Pressed);
  drawLook(target, button, skin::picture::ButtonNormal,
           lookOf(pressed, tables.indicator(b.command)), b.left, b.top);
}

// The wheel is composed in its square, so that no piece reaches past it, and
// then laid over the target. Only the part of the square on the target is
// held: a wheel may reach past the face, or be far larger than it.
void drawWheel(Surface& target, const SkinElement& wheel, const DisplayTables& tables) {
  const skin::WheelLayout w = wheel.wheel();
  const int r = w.radius;
  const Rect shown =
      Rect{w.centreX - r, w.centreY - r, w.centreX + r, w.centreY + r}.intersect(target.bounds());
  Surface part(shown.width(), shown.height());
  if (part.empty()) return;
  // Square coordinates to part coordinates.
  const int dx = w.centreX - r - shown.left, dy = w.centreY - r - shown.top;
  // Whatever the face picture leaves uncovered stays transparent.
  part.fill(platform::kMagenta);
  const bool ringHeld = wheel.pressState == static_cast<int32_t>(skin::PressState::Pressed);
  const SkinBitmap& face =
      wheel.bitmap(ringHeld ? skin::picture::WheelFaceHeld : skin::picture::WheelFace);
  if (face.loaded) part.copyFrom(face.surface, dx, dy);

  const SkinBitmap& dot = wheel.bitmap(skin::picture::WheelDot);
  if (dot.loaded) {
    for (int k = 0; k < w.dotCount; ++k) {
      const double theta = static_cast<double>(k) / w.dotCount * kTwoPi + wheel.angle;
      const int x = static_cast<int>(w.dotCircleRadius * std::cos(theta) + r - dot.width / 2);
      const int y = static_cast<int>(w.dotCircleRadius * std::sin(theta) + r - dot.height / 2);
      part.copyKeyed(dot.surface, x + dx, y + dy);
    }
  }

  const auto look = [&](skin::PressState pressedState, int32_t indicator) {
    return lookOf(wheel.pressState == static_cast<int32_t>(pressedState),
                  tables.indicator(indicator));
  };
  const int bandTop = r - limitOffset(w.bandHalfHeight) + dy;
  drawLook(part, wheel, skin::picture::WheelLeft, look(skin::PressState::WheelLeft, w.leftCommand),
           dx, bandTop);
  drawLook(part, wheel, skin::picture::WheelRight,
           look(skin::PressState::WheelRight, w.rightCommand),
           2 * r - wheel.bitmap(skin::picture::WheelRight).width + dx, bandTop);
  const int centre = r - limitOffset(w.centreRadius);
  drawLook(part, wheel, skin::picture::WheelCentre,
           look(skin::PressState::WheelCentre, w.centreCommand), centre + dx, centre + dy);

  target.copyKeyed(part, shown.left, shown.top);
}

void drawTextOver(Surface& target, const SkinElement& box, const DisplayTables& tables,
                  bool clearType) {
  const skin::TextBoxLayout t = box.textBox();
  drawTextAt(target, t, tables, Rect::fromSize(t.left, t.top, t.width, t.height), clearType);
}

void drawTextBox(Surface& target, const Surface& faceBuffer, const SkinElement& box,
                 const DisplayTables& tables, bool clearType) {
  const skin::TextBoxLayout t = box.textBox();
  // The text is laid out in the whole box; only the part on the face is painted.
  const Rect whole = Rect::fromSize(t.left, t.top, t.width, t.height);
  const Rect shown = whole.intersect(faceBuffer.bounds()).intersect(target.bounds());
  Surface patch(shown.width(), shown.height());
  if (patch.empty()) return;
  patch.copyFrom(faceBuffer, 0, 0, shown);
  drawTextAt(patch, t, tables, whole.offset(-shown.left, -shown.top), clearType);
  target.copyFrom(patch, shown.left, shown.top);
}

Rect sliderArea(const SkinElement& slider) {
  const skin::SliderLayout s = slider.slider();
  const SliderParts parts = sliderParts(slider, 0.0);
  Rect area = Rect::fromSize(s.left - parts.margin, s.top, s.width + 2 * parts.margin, s.height);
  if (parts.thumb) {
    // A thumb taller than the bar reaches above and below it.
    area.top = std::min(area.top, parts.thumbTop);
    area.bottom = std::max(area.bottom, parts.thumbTop + parts.thumb->height);
  }
  return area;
}

void drawSliderIntoFaceBuffer(skin::Skin& skin, const SkinElement& slider, double value) {
  const skin::SliderLayout s = slider.slider();
  Surface& buffer = skin.faceBuffer();
  const Rect area = sliderArea(slider);
  buffer.copyFrom(skin.background().surface, area.left, area.top, area);
  const SliderParts parts = sliderParts(slider, value);
  const SkinBitmap& bar = slider.bitmap(skin::picture::SliderBar);
  if (parts.fill > 0 && bar.loaded)
    buffer.copyFrom(bar.surface, s.left, s.top, Rect{0, 0, parts.fill, s.height});
  if (parts.thumb)
    buffer.copyKeyed(parts.thumb->surface, s.left + parts.fill - parts.thumb->width / 2,
                     parts.thumbTop);
}

void showFromFaceBuffer(Surface& target, const Surface& faceBuffer, const Rect& area) {
  target.copyFrom(faceBuffer, area.left, area.top, area);
}

}  // namespace qv::face

#include "skin_render.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/drawing.h"
#include "platform/text.h"
#include "skin_names.h"
#include "util/utf.h"

namespace qv::sk2tool {

namespace {

using platform::Colour;
using platform::Rect;
using platform::Surface;
using skin::SkinBitmap;
using skin::SkinElement;

Colour colourOf(uint32_t value) {
  return platform::colourFromValue(value);
}

void drawKeyed(Surface& target, const SkinBitmap& bitmap, int x, int y) {
  if (bitmap.loaded) target.copyKeyed(bitmap.surface, x, y);
}

std::u16string sampleText(int32_t slot, const FaceRenderOptions& options) {
  switch (slot) {
    case 0:
      return u"Northern Lights Over the Harbour";
    case 1:
      return u"The Quiet Coast";
    case 2:
      return util::fromUtf8(std::to_string(static_cast<int>(options.volume * 100)) + "%");
    case 3:
      return u"01:24";
    case 4:
      return u"02:36";
    case 5:
      return u"21:07";
    default:
      return u"";
  }
}

platform::TextFormat boxFormat(const skin::TextBoxLayout& box) {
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

void drawSlider(Surface& face, const skin::Skin& skin, const SkinElement& element, double value) {
  const skin::SliderLayout s = element.slider();
  const SkinBitmap& bar = element.bitmap(skin::picture::SliderBar);
  const SkinBitmap& thumb = element.bitmap(skin::picture::SliderThumb);
  const bool hasThumb = s.thumb && thumb.loaded;
  const int fill = static_cast<int>(value * s.width);
  const int margin = hasThumb ? thumb.width / 2 + 1 : 0;
  face.copyFrom(skin.background().surface, s.left - margin, s.top,
                Rect::fromSize(s.left - margin, s.top, s.width + 2 * margin, s.height));
  if (fill > 0 && bar.loaded) face.copyFrom(bar.surface, s.left, s.top, Rect{0, 0, fill, s.height});
  if (hasThumb)
    drawKeyed(face, thumb, s.left + fill - thumb.width / 2, s.top + (s.height - thumb.height) / 2);
}

void drawWheel(Surface& face, const SkinElement& element, const FaceRenderOptions& options) {
  const skin::WheelLayout w = element.wheel();
  const int r = w.radius;
  Surface square(2 * r, 2 * r);
  const SkinBitmap& base =
      element.bitmap(options.ringHeld ? skin::picture::WheelFaceHeld : skin::picture::WheelFace);
  if (base.loaded) square.copyFrom(base.surface, 0, 0);
  const SkinBitmap& dot = element.bitmap(skin::picture::WheelDot);
  for (int k = 0; k < w.dotCount; ++k) {
    const double theta = static_cast<double>(k) / w.dotCount * 6.283185306 + options.wheelAngle;
    drawKeyed(square, dot,
              static_cast<int>(w.dotCircleRadius * std::cos(theta) + r - dot.width / 2),
              static_cast<int>(w.dotCircleRadius * std::sin(theta) + r - dot.height / 2));
  }
  const size_t look = static_cast<size_t>(options.look);
  const SkinBitmap& left = element.bitmap(skin::picture::WheelLeft + look);
  drawKeyed(square, left, 0, r - w.bandHalfHeight);
  const SkinBitmap& right = element.bitmap(skin::picture::WheelRight + look);
  drawKeyed(square, right, 2 * r - element.bitmap(skin::picture::WheelRight).width,
            r - w.bandHalfHeight);
  drawKeyed(square, element.bitmap(skin::picture::WheelCentre + look), r - w.centreRadius,
            r - w.centreRadius);
  face.copyKeyed(square, w.centreX - r, w.centreY - r);
}

void drawTextBox(Surface& face, const skin::TextBoxLayout& box, const FaceRenderOptions& options) {
  const platform::Font font = platform::Font::create(
      box.fontHeight, box.bold ? platform::kWeightBold : platform::kWeightNormal, true);
  if (!font.valid()) return;
  platform::drawText(face, font, sampleText(box.slot, options),
                     Rect::fromSize(box.left, box.top, box.width, box.height), boxFormat(box),
                     colourOf(box.colour));
}

struct Row {
  int32_t icon;
  std::u16string text;
  bool checked = false;
  bool solid = false;
  bool arrow = false;
};

struct ListLook {
  const skin::Skin& skin;
  int rowHeight, iconSize;
  platform::Font font;
};

void drawIcon(Surface& target, const skin::Skin& skin, int32_t index, int x, int y) {
  const SkinBitmap* icon = skin.icon(index);
  if (!icon) return;
  const int size = skin.iconSize();
  target.copyKeyed(icon->surface,
                   Rect::fromSize(x, y, std::min(size, icon->width), std::min(size, icon->height)),
                   Rect{0, 0, std::min(size, icon->width), std::min(size, icon->height)});
}

// Rows from top, as the list window and the menu panel draw them.
void drawRows(Surface& target, const ListLook& look, const std::vector<Row>& rows, int top,
              int width, int textLeft, int selected, bool menu) {
  const skin::Skin& skin = look.skin;
  const int r = look.rowHeight, s = look.iconSize;
  platform::TextFormat format;
  format.vertical = platform::VAlign::Centre;
  format.wordEllipsis = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    const int y = top + r * static_cast<int>(i);
    if (y > target.height()) break;
    const bool isSelected = static_cast<int>(i) == selected;
    if (isSelected)
      target.fill(Rect{0, y + (i > 0 ? 1 : 0), width, y + r},
                  colourOf(skin.listColour(skin::colour::SelectedFill)));
    if (rows[i].checked)
      target.fill(Rect{2, y + 2, r - 2, y + r - 2},
                  colourOf(skin.listColour(skin::colour::CheckFill)));
    drawIcon(target, skin, rows[i].icon, (r - s) / 2, y + (r - s) / 2);
    int textRight = width - 5;
    if (rows[i].arrow && skin.icon(skin::icon::Arrow) && skin.iconCount() > 2) {
      drawIcon(target, skin, skin::icon::Arrow, width - s - 4, y + (r - s) / 2);
      textRight = width - s - 6;
    }
    platform::drawText(
        target, look.font, rows[i].text, Rect{textLeft, y, textRight, y + r}, format,
        colourOf(skin.listColour(isSelected ? skin::colour::SelectedText : skin::colour::Text)));
    platform::drawLine(
        target, {0, y + r}, {width, y + r},
        {colourOf(skin.listColour(skin::colour::Separator)), !(menu && rows[i].solid)});
  }
}

}  // namespace

Surface renderFace(const skin::Skin& skin, const FaceRenderOptions& options) {
  Surface face = skin.faceBuffer();
  for (size_t i = 0; i < skin.elementCount(); ++i) {
    const SkinElement& e = skin.element(i);
    if (e.kind() == skin::ElementKind::Slider) {
      const int32_t value = e.slider().value;
      drawSlider(face, skin, e, value == 0 ? options.progress : value == 1 ? options.volume : 0.0);
    }
  }
  for (size_t i = 0; i < skin.elementCount(); ++i) {
    const SkinElement& e = skin.element(i);
    if (e.kind() == skin::ElementKind::Wheel) drawWheel(face, e, options);
    if (e.kind() == skin::ElementKind::Button) {
      const skin::ButtonLayout b = e.button();
      drawKeyed(face, e.bitmap(skin::picture::ButtonNormal + static_cast<size_t>(options.look)),
                b.left, b.top);
    }
  }
  for (size_t i = 0; i < skin.elementCount(); ++i)
    if (skin.element(i).kind() == skin::ElementKind::TextBox)
      drawTextBox(face, skin.element(i).textBox(), options);
  return face;
}

Surface renderList(const skin::Skin& skin, bool menu, int firstRow) {
  const int w = skin.faceWidth(), h = skin.faceHeight();
  const int t0 = skin.listMetric(skin::metric::TitleHeight);
  const int r = skin.listMetric(skin::metric::RowHeight);
  Surface list(w, h);
  list.fill(Rect{0, t0, w, h}, colourOf(skin.listColour(skin::colour::Background)));
  list.fill(Rect{0, 0, r, h}, colourOf(skin.listColour(skin::colour::IconColumn)));
  const ListLook look{
      skin, r, skin.iconSize(),
      platform::Font::create(skin.listMetric(skin::metric::ItemFontHeight),
                             skin.listMetric(skin::metric::ItemBold) == 1 ? platform::kWeightBold
                                                                          : platform::kWeightNormal,
                             true)};
  std::vector<Row> rows;
  for (int32_t i = std::max(firstRow, 0); i < skin::icon::Count; ++i)
    rows.push_back({i, util::fromUtf8(std::to_string(i) + " " + iconName(static_cast<size_t>(i))),
                    i == 1 || i == firstRow + 1, false, i == 0 || i == firstRow});
  drawRows(list, look, rows, t0, w, r + 6, 2, false);
  list.fill(Rect{0, 0, w, t0}, colourOf(skin.listColour(skin::colour::TitleBackground)));
  platform::drawLine(list, {0, t0}, {w, t0}, {colourOf(skin.listColour(skin::colour::Separator))});
  const int mark = w / 35;
  platform::drawEllipse(list, Rect{w - mark, t0 - mark, w + mark, t0 + mark}, {},
                        colourOf(static_cast<uint32_t>(skin.listMetric(skin::metric::ScrollMark))));
  platform::TextFormat titleFormat;
  titleFormat.horizontal = platform::HAlign::Right;
  titleFormat.vertical = platform::VAlign::Centre;
  platform::drawText(list,
                     platform::Font::create(skin.listMetric(skin::metric::TitleFontHeight),
                                            skin.listMetric(skin::metric::TitleBold) == 1
                                                ? platform::kWeightBold
                                                : platform::kWeightNormal,
                                            true),
                     u"/Music/Albums/", Rect{5, 0, w - 5, t0}, titleFormat,
                     colourOf(skin.listColour(skin::colour::TitleText)));
  if (!menu) return list;

  const Rect panel{w / 20, h / 20, w * 19 / 20, h * 19 / 20};
  list.fill(Rect{panel.left - 2, panel.top - 2, panel.right + 2, panel.bottom + 2},
            colourOf(skin.listColour(skin::colour::SelectedFill)));
  Surface inner(panel.width(), panel.height());
  inner.fill(colourOf(skin.listColour(skin::colour::Background)));
  inner.fill(Rect{0, 0, r, panel.height()}, colourOf(skin.listColour(skin::colour::IconColumn)));
  const std::vector<Row> mainMenu = {{3, u"Media browser"},
                                     {4, u"Equalizer", false, true},
                                     {5, u"Shuffle", true},
                                     {6, u"Repeat", false, true},
                                     {7, u"Sleep mode", false, true},
                                     {8, u"Settings"},
                                     {38, u"Skin selector", false, true},
                                     {9, u"About...", false, true},
                                     {10, u"Blank screen"},
                                     {11, u"Exit"}};
  drawRows(inner, look, mainMenu, 0, panel.width(), r + 4, 5, true);
  list.copyFrom(inner, panel.left, panel.top);
  return list;
}

}  // namespace qv::sk2tool

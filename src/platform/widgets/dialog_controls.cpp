/*
 * Turns a dialog template into pixel-sized controls, keeps the rules for their values, and draws
 * each kind of control in the device's look. layoutFromTemplate scales every control's dialog-unit
 * rectangle through DialogUnits, caps drop-down lists at their closed height, and gives number
 * fields their own typing limit. drawControl uses the control's own font or the dialog's, then
 * hands off by kind to a private drawing routine that reads only the Control and the ControlLook
 * passed in. Slider drawing and sliderValueAt both use sliderGeometry, so a touch on the drawn
 * thumb gives back the position it shows.
 */
#include "platform/widgets/dialog_controls.h"

#include <algorithm>

#include "platform/graphics/drawing.h"
#include "platform/graphics/text.h"

namespace qv::platform {

namespace {

// A closed drop-down list is this many dialog units high; the template's
// height is what the open list may take.
constexpr int kClosedListHeight = 12;

// Dialog units to pixels: the 8-point font of a 240-pixel screen has base
// units of 6 by 13 pixels, and a dialog unit is a quarter and an eighth of them.
class DialogUnits {
 public:
  // A point size or screen width of zero or less falls back to 8 points and 240 pixels. That is
  // the reference case, where scaled is simply units * base / parts.
  DialogUnits(int pointSize, int screenWidth)
      : points_(pointSize > 0 ? pointSize : 8), width_(screenWidth > 0 ? screenWidth : 240) {}
  // Horizontal units are a quarter of a 6-pixel base unit. On the reference screen x(4) is 6
  // pixels; on a 480-pixel screen it is 12.
  int x(int units) const { return scaled(units, 6, 4); }
  // Vertical units are an eighth of a 13-pixel base unit, so y(8) is 13 pixels on the reference
  // screen.
  int y(int units) const { return scaled(units, 13, 8); }
  // 13 pixels on the reference screen, growing with width and point size, and never less than 1.
  int fontHeight() const { return std::max(1, scaled(1, 13, 1)); }

 private:
  // Computes units * base * width * points / (parts * 240 * 8) in 64 bits and rounds to the
  // nearest by adding half the divisor first. For example, x(1) at the reference size is (11520 +
  // 3840) / 7680 = 2, so 1.5 rounds up.
  int scaled(int units, int base, int parts) const {
    const int64_t num = int64_t{units} * base * width_ * points_;
    const int64_t den = int64_t{parts} * 240 * 8;
    return static_cast<int>((num + den / 2) / den);
  }
  int points_;
  int width_;
};

// A focused frame is scale(2) thick and in the accent colour; otherwise it is one pixel in the
// frame colour. The corner radius is always scale(4).
void drawFrame(Surface& target, const Rect& rect, bool focused, Colour fill, const LookMetrics& m) {
  frameRoundRect(target, rect, m.scale(4), focused ? m.scale(2) : 1,
                 focused ? look::kAccent : look::kFrame, fill);
}

// Text on one line, centred vertically, with an ellipsis where it overflows.
TextFormat singleLine(HAlign horizontal = HAlign::Left) {
  TextFormat f;
  f.horizontal = horizontal;
  f.vertical = VAlign::Centre;
  f.wordEllipsis = true;
  return f;
}

// Wraps onto as many lines as the rectangle holds. The text is centred only when the kStyleCentred
// bit is set.
void drawStatic(Surface& target, const Control& c, const Font& font) {
  TextFormat f;
  f.horizontal = (c.style & kStyleCentred) ? HAlign::Centre : HAlign::Left;
  f.wordWrap = true;
  f.wordEllipsis = true;
  drawText(target, font, c.text, c.rect, f, look::kText);
}

// A single-line field showing the end of its text when it is too long, with
// a caret after the text while it has the focus.
void drawField(Surface& target, const Control& c, const ControlLook& state, const Font& font,
               const LookMetrics& m) {
  drawFrame(target, c.rect, state.focused, look::kBack, m);
  const int pad = m.scale(5);
  // Insets both sides by pad and also leaves out textInsetRight, so the text never runs under an
  // attached up-down.
  const Rect area{c.rect.left + pad, c.rect.top, c.rect.right - c.textInsetRight - pad,
                  c.rect.bottom};
  const int width = font.width(c.text);
  // Text wider than the area is right-aligned so its end stays visible. The ellipsis is turned off
  // so that end is not replaced.
  TextFormat f = singleLine(width > area.width() ? HAlign::Right : HAlign::Left);
  f.wordEllipsis = false;
  drawText(target, font, c.text, area, f, look::kText);
  if (!state.focused) return;
  // The caret goes just after the text, but never past the area's last pixel. Overflowing text is
  // right-aligned, so the caret then sits at the right edge.
  const int x = std::min(area.left + width, area.right - 1);
  const int half = font.height() / 2;
  const int mid = (c.rect.top + c.rect.bottom) / 2;
  target.fill({x, mid - half, x + std::max(1, m.scale(1)), mid + half}, look::kAccent);
}

// Splits the control into upper and lower halves. A half is drawn as held when pressedPart matches
// it: 1 for the upper half, -1 for the lower, the same values upDownPartAt returns.
void drawUpDown(Surface& target, const Control& c, const ControlLook& state, const LookMetrics& m) {
  // Inside the buddy's frame, which the field drew around it.
  const int inset = m.scale(2);
  const Rect box{c.rect.left, c.rect.top + inset, c.rect.right - inset, c.rect.bottom - inset};
  const int mid = (box.top + box.bottom) / 2;
  const Rect halves[2] = {{box.left, box.top, box.right, mid},
                          {box.left, mid, box.right, box.bottom}};
  for (int i = 0; i < 2; ++i) {
    const bool held = state.pressed && state.pressedPart == (i == 0 ? 1 : -1);
    target.fill(halves[i], held ? look::kButtonPressed : look::kButtonFace);
    // The arrow is at most scale(7) wide and leaves at least a pixel on each side. Its height is
    // half its width, and at least 2.
    const int aw = std::min(halves[i].width() - 2, m.scale(7));
    const int ah = std::max(2, aw / 2);
    const int cx = (halves[i].left + halves[i].right) / 2;
    const int cy = (halves[i].top + halves[i].bottom) / 2;
    // The direction flag is true only for the lower half, the same flag the drop-down's arrow
    // uses.
    fillArrow(target, {cx - aw / 2, cy - ah / 2, cx - aw / 2 + aw, cy - ah / 2 + ah}, i == 1,
              look::kText);
  }
  target.fill({box.left, box.top, box.left + 1, box.bottom}, look::kFrame);
  target.fill({box.left, mid, box.right, mid + 1}, look::kDivider);
}

void drawDropDown(Surface& target, const Control& c, const ControlLook& state, const Font& font,
                  const LookMetrics& m) {
  drawFrame(target, c.rect, state.focused, state.pressed ? look::kButtonPressed : look::kBack, m);
  // A strip of scale(16) pixels on the right is kept for the arrow. The chosen item's text ends
  // before that strip.
  const int arrowArea = m.scale(16);
  const int pad = m.scale(5);
  // Text is drawn only for a selection that indexes an existing item, so -1 or a stale index shows
  // an empty box.
  if (c.selection >= 0 && c.selection < static_cast<int>(c.items.size())) {
    const Rect area{c.rect.left + pad, c.rect.top, c.rect.right - arrowArea, c.rect.bottom};
    const std::u16string& text = c.items[c.selection];
    // fittingFont may shrink the text by up to a sixth so that a choice shows whole.
    drawText(target, fittingFont(font, text, area.width()), text, area, singleLine(), look::kText);
  }
  const int aw = m.scale(8), ah = m.scale(4);
  const int cx = c.rect.right - arrowArea / 2, cy = (c.rect.top + c.rect.bottom) / 2;
  fillArrow(target, {cx - aw / 2, cy - ah / 2, cx - aw / 2 + aw, cy - ah / 2 + ah}, true,
            state.focused ? look::kAccent : look::kText);
}

void drawCheckBox(Surface& target, const Control& c, const ControlLook& state, const Font& font,
                  const LookMetrics& m) {
  const bool multiline = c.style & kStyleMultiline;
  // The box is scale(14) square, but never taller than the control.
  const int side = std::min(m.scale(14), c.rect.height());
  // With multiline text the box lines up with the first text line, and the text is top-aligned and
  // wrapped. Otherwise both the box and the text are centred vertically.
  const int lineTop = multiline ? c.rect.top + std::max(0, (font.height() - side) / 2)
                                : c.rect.top + (c.rect.height() - side) / 2;
  if (state.focused) fillRoundRect(target, c.rect, m.scale(4), look::kFocusTint);
  const Rect box = Rect::fromSize(c.rect.left + m.scale(2), lineTop, side, side);
  if (c.checked) {
    fillRoundRect(target, box, m.scale(3), state.pressed ? look::kAccentPressed : look::kAccent);
    // The tick is inset by an eighth of the box side, at least one pixel.
    const int in = std::max(1, side / 8);
    drawTick(target, {box.left + in, box.top + in, box.right - in, box.bottom - in},
             std::max(2, m.scale(2)), kWhite);
  } else {
    frameRoundRect(target, box, m.scale(3), 1, state.focused ? look::kAccent : look::kFrame,
                   state.pressed ? look::kButtonPressed : look::kBack);
  }
  TextFormat f;
  f.vertical = multiline ? VAlign::Top : VAlign::Centre;
  f.wordWrap = multiline;
  f.wordEllipsis = true;
  drawText(target, font, c.text, {box.right + m.scale(6), c.rect.top, c.rect.right, c.rect.bottom},
           f, look::kText);
}

void drawButton(Surface& target, const Control& c, const ControlLook& state, const Font& font,
                const LookMetrics& m) {
  const int radius = m.scale(5);
  // The default button has an accent face and white text; pressing darkens the face of either
  // kind.
  const bool main = c.kind == ControlKind::DefaultButton;
  Colour face = main ? look::kAccent : look::kButtonFace;
  if (state.pressed) face = main ? look::kAccentPressed : look::kButtonPressed;
  // A focused default button gets the darker accent border so the border shows against its accent
  // face. An unfocused default button's border matches its face, so no frame is seen.
  const Colour border =
      state.focused ? (main ? look::kAccentPressed : look::kAccent) : (main ? face : look::kFrame);
  frameRoundRect(target, c.rect, radius, state.focused ? m.scale(2) : 1, border, face);
  drawText(target, font, c.text, c.rect, singleLine(HAlign::Centre), main ? kWhite : look::kText);
}

void drawSlider(Surface& target, const Control& c, const ControlLook& state, const LookMetrics& m) {
  const SliderGeometry g = sliderGeometry(c, m);
  const int thickness = m.scale(4);
  // span is at least 1, so a range with equal ends does not divide by zero.
  const int span = std::max(1, c.maximum - c.minimum);
  // Places the thumb centre in proportion to the position. For example, with range 0..100, travel
  // from 10 to 210 and position 25, x = 10 + 25 * 200 / 100 = 60.
  const int x =
      g.left + static_cast<int>(int64_t{c.position - c.minimum} * (g.right - g.left) / span);
  // The track reaches half its thickness past both ends of the travel, so the rounded caps
  // surround the thumb's end positions.
  const Rect track{g.left - thickness / 2, g.centreY - thickness / 2, g.right + thickness / 2,
                   g.centreY - thickness / 2 + thickness};
  fillRoundRect(target, track, thickness / 2, look::kTrack);
  fillRoundRect(target, {track.left, track.top, x, track.bottom}, thickness / 2, look::kAccent);
  const Rect thumb = Rect::fromSize(x - g.thumb / 2, g.centreY - g.thumb / 2, g.thumb, g.thumb);
  const bool active = state.focused || state.pressed;
  frameRoundRect(target, thumb, g.thumb / 2, active ? m.scale(2) : 1,
                 active ? look::kAccent : look::kFrame,
                 state.pressed ? look::kButtonPressed : kWhite);
}

}  // namespace

// Static, Icon and UpDown never take the focus; every other kind does.
bool Control::focusable() const {
  switch (kind) {
    case ControlKind::Static:
    case ControlKind::Icon:
    case ControlKind::UpDown:
      return false;
    default:
      return true;
  }
}

// Takes a 64-bit value so callers can add steps without 32-bit overflow. std::clamp relies on
// minimum not being greater than maximum.
int32_t Control::clamp(int64_t value) const {
  return static_cast<int32_t>(std::clamp<int64_t>(value, minimum, maximum));
}

DialogLayout layoutFromTemplate(const DialogTemplate& t, int screenWidth) {
  const DialogUnits du(t.pointSize, screenWidth);
  DialogLayout layout;
  layout.caption = t.caption;
  layout.content = {du.x(t.width), du.y(t.height)};
  // Third argument true, the same flag fittingFont passes on as clearType().
  layout.font = Font::create(du.fontHeight(), kWeightNormal, true);
  for (const ControlTemplate& ct : t.controls) {
    Control c;
    c.kind = ct.kind;
    c.id = ct.id;
    c.style = ct.style;
    c.text = ct.text;
    c.buddy = ct.buddy;
    // A drop-down list is no taller than kClosedListHeight; any greater template height is room
    // for the open list.
    const int height =
        ct.kind == ControlKind::DropDownList ? std::min(ct.height, kClosedListHeight) : ct.height;
    // Each edge is converted on its own, rather than adding a converted width, so controls that
    // share an edge in the template still meet after rounding.
    c.rect = {du.x(ct.x), du.y(ct.y), du.x(ct.x + ct.width), du.y(ct.y + height)};
    // Number fields stop typing at kNumberLimit units; every other kind keeps the kEditLimit
    // default.
    if (ct.kind == ControlKind::NumberField) c.limit = kNumberLimit;
    layout.controls.push_back(std::move(c));
  }
  return layout;
}

// Trims spaces and tabs at both ends, allows one sign, then requires only digits. For example, "
// -12 " gives -12, while "+", "" and "1 2" give none.
std::optional<int32_t> parseNumber(std::u16string_view text) {
  size_t i = 0, end = text.size();
  while (i < end && (text[i] == u' ' || text[i] == u'\t')) ++i;
  while (end > i && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
  bool negative = false;
  if (i < end && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == end) return std::nullopt;
  int64_t value = 0;
  for (; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    value = value * 10 + (text[i] - u'0');
    // Stops once the value passes 2^31, so the 64-bit value cannot overflow. 2^31 itself is still
    // allowed so that "-2147483648" parses; the check below rejects it without a minus sign.
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

SliderGeometry sliderGeometry(const Control& slider, const LookMetrics& m) {
  SliderGeometry g;
  // The thumb diameter is scale(18), but no taller than the control minus 2 and at least 4.
  g.thumb = std::max(4, std::min(slider.rect.height() - 2, m.scale(18)));
  // The travel is inset by half a thumb plus one pixel, so the thumb stays inside the rectangle.
  // right is never less than left.
  g.left = slider.rect.left + g.thumb / 2 + 1;
  g.right = std::max(g.left, slider.rect.right - g.thumb / 2 - 1);
  g.centreY = (slider.rect.top + slider.rect.bottom) / 2;
  return g;
}

// Maps x, clamped to the travel, to the nearest value. For example, with range 0..10 and travel
// 10..110, x = 65 gives (55 * 10 + 50) / 100 = 6, and x = 64 gives 5. A travel of zero width gives
// the minimum.
int32_t sliderValueAt(const Control& slider, int x, const LookMetrics& m) {
  const SliderGeometry g = sliderGeometry(slider, m);
  if (g.right <= g.left) return slider.minimum;
  const int64_t span = int64_t{slider.maximum} - slider.minimum;
  const int64_t offset = std::clamp(x, g.left, g.right) - g.left;
  const int64_t width = g.right - g.left;
  return slider.clamp(slider.minimum + (offset * span + width / 2) / width);
}

// Tries each pixel height from one below the font's down to five sixths of it, and stops at the
// first that fits. If none fits, the smallest one tried is kept. For example, a 13-pixel font
// tries 12, 11 and 10.
Font fittingFont(const Font& font, std::u16string_view text, int width) {
  if (font.width(text) <= width) return font;
  const int smallest = std::max(1, font.pixelHeight() * 5 / 6);
  Font smaller = font;
  for (int h = font.pixelHeight() - 1; h >= smallest; --h) {
    smaller = Font::create(h, font.weight(), font.clearType());
    if (smaller.width(text) <= width) break;
  }
  // If the last font created is not valid, the original font is used.
  return smaller.valid() ? smaller : font;
}

int upDownPartAt(const Control& upDown, Point point) {
  // The middle row and everything below it count as the lower half. This is the same split
  // drawUpDown uses.
  return point.y < (upDown.rect.top + upDown.rect.bottom) / 2 ? 1 : -1;
}

void drawControl(Surface& target, const Control& c, const ControlLook& state,
                 const Font& dialogFont, const LookMetrics& m) {
  const Font& font = c.font ? *c.font : dialogFont;
  switch (c.kind) {
    case ControlKind::Static:
      drawStatic(target, c, font);
      break;
    case ControlKind::Icon: {
      // The icon is drawn in a square of the smaller side at the top-left, and the control's style
      // holds the MessageIcon value.
      const int side = std::min(c.rect.width(), c.rect.height());
      drawMessageIcon(target, Rect::fromSize(c.rect.left, c.rect.top, side, side),
                      static_cast<MessageIcon>(c.style));
      break;
    }
    case ControlKind::DropDownList:
      drawDropDown(target, c, state, font, m);
      break;
    case ControlKind::NumberField:
    case ControlKind::EditField:
      drawField(target, c, state, font, m);
      break;
    case ControlKind::UpDown:
      drawUpDown(target, c, state, m);
      break;
    case ControlKind::Slider:
      drawSlider(target, c, state, m);
      break;
    case ControlKind::CheckBox:
      drawCheckBox(target, c, state, font, m);
      break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
      drawButton(target, c, state, font, m);
      break;
  }
}

}  // namespace qv::platform

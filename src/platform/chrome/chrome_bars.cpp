/*
 * Draws the navigation bar and the soft-key bar, and maps a stylus point to a soft-key half. Every
 * size comes from the bar's height, so barHeightForWidth sets the scale for everything else. The
 * navigation bar is laid out from the right: the close button is a square at the right edge, the
 * clock sits just left of it and is sized to its text, and the caption takes the rest. softKeyAt
 * and drawSoftKeyBar split the bar at the same middle, so a hit always lands in the half that was
 * drawn.
 */
#include "platform/chrome/chrome_bars.h"

#include "platform/chrome/device_look.h"
#include "platform/graphics/drawing.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text.h"

namespace qv::platform {

namespace {

constexpr Colour kNavigationBack{20, 52, 112};
constexpr Colour kNavigationLine{70, 110, 180};
constexpr Colour kSoftKeyBack{36, 36, 40};
constexpr Colour kSoftKeyLine{90, 90, 96};
constexpr Colour kPressed{70, 110, 180};
constexpr Colour kDoneBack{40, 84, 160};
constexpr Colour kBarText = kWhite;

// The font height is half the bar's height, with a floor of 8: a 26-pixel bar gives 13, a 52-pixel
// bar gives 26, and a 14-pixel bar gives 8 rather than 7.
Font barFont(const Rect& bar, bool bold) {
  return Font::create(std::max(8, bar.height() * 13 / 26), bold ? kWeightBold : kWeightNormal,
                      true);
}

}  // namespace

// Integer division truncates, so a width of 320 gives 8320 / 240 = 34. A tiny width such as 5
// gives 0, which the floor raises to 1.
int barHeightForWidth(int screenWidth) {
  return std::max(1, 26 * screenWidth / 240);
}

// The button is a square as wide as the bar is high, flush with the bar's right edge.
Rect closeButtonRect(const Rect& bar) {
  return {bar.right - bar.height(), bar.top, bar.right, bar.bottom};
}

void drawNavigationBar(Surface& target, const Rect& bar, const NavigationBarLook& look) {
  target.fill(bar, kNavigationBack);
  target.fill({bar.left, bar.bottom - 1, bar.right, bar.bottom}, kNavigationLine);
  const Rect close = closeButtonRect(bar);
  // On a 26-pixel bar this is 5; the floor keeps some padding on very small bars.
  const int pad = std::max(2, bar.height() / 5);
  const Font clockFont = barFont(bar, false);
  // The clock's area is its measured text plus a pad on each side, so the caption keeps all the
  // remaining space.
  const int clockWidth = clockFont.width(look.clock) + 2 * pad;
  const Rect clock{close.left - clockWidth, bar.top, close.left, bar.bottom};

  TextFormat caption;
  caption.vertical = VAlign::Centre;
  caption.wordEllipsis = true;
  // The caption ends one pad short of the clock; the ellipsis cuts a long caption instead of
  // letting it run under the clock.
  drawText(target, barFont(bar, true), look.caption,
           {bar.left + pad, bar.top, clock.left - pad, bar.bottom}, caption, kBarText);
  TextFormat centred;
  centred.horizontal = HAlign::Centre;
  centred.vertical = VAlign::Centre;
  drawText(target, clockFont, look.clock, clock, centred, kBarText);

  // The close button: a cross in a square, or "ok" for a dialog's Done.
  const Rect box{close.left + pad, close.top + pad, close.right - pad, close.bottom - pad};
  // Done draws a pill and returns early, so no cross or square is drawn.
  if (look.done) {
    const Rect pill{close.left + 1, box.top, close.right - 2, box.bottom};
    fillRoundRect(target, pill, pill.height() / 3, look.closePressed ? kPressed : kDoneBack);
    drawText(target, barFont(bar, true), u"ok", pill, centred, kBarText);
    return;
  }
  drawRectangle(target, box, Pen{kBarText}, look.closePressed ? kPressed : kNavigationBack);
  // On a 26-pixel bar the box is 16 wide, so the cross ends 4 pixels inside it.
  const int inset = std::max(2, box.width() / 4);
  const Point a{box.left + inset, box.top + inset}, b{box.right - inset, box.bottom - inset};
  drawLine(target, a, b, Pen{kBarText});
  // The second diagonal runs from the top right to the bottom left, with both x values one pixel
  // left of the first stroke's.
  drawLine(target, {b.x - 1, a.y}, {a.x - 1, b.y}, Pen{kBarText});
}

int softKeyAt(const Rect& bar, Point point) {
  if (!bar.contains(point)) return -1;
  // A point exactly on the middle column counts as the right key, matching the right half drawn
  // from middle onwards.
  return point.x < bar.left + bar.width() / 2 ? 0 : 1;
}

void drawSoftKeyBar(Surface& target, const Rect& bar, const SoftKeyBarSpec* keys, int pressed) {
  target.fill(bar, kSoftKeyBack);
  // The halves start one row lower, so a pressed fill never covers this top line.
  target.fill({bar.left, bar.top, bar.right, bar.top + 1}, kSoftKeyLine);
  // Without keys only the background and the line are drawn.
  if (!keys) return;
  const int middle = bar.left + bar.width() / 2;
  const Rect halves[2] = {{bar.left, bar.top + 1, middle, bar.bottom},
                          {middle, bar.top + 1, bar.right, bar.bottom}};
  const Font font = barFont(bar, true);
  TextFormat centred;
  centred.horizontal = HAlign::Centre;
  centred.vertical = VAlign::Centre;
  centred.wordEllipsis = true;
  for (int i = 0; i < 2; ++i) {
    // Any pressed value other than 0 or 1, such as -1, lights no half.
    if (i == pressed) target.fill(halves[i], kPressed);
    drawText(target, font, keys->keys[i].text, halves[i], centred, kBarText);
  }
  // The divider stops a quarter of the bar's height short of the top and of the bottom.
  const int gap = bar.height() / 4;
  drawLine(target, {middle, bar.top + gap}, {middle, bar.bottom - gap}, Pen{kSoftKeyLine});
}

}  // namespace qv::platform

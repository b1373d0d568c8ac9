/*
 * Keeps only the interaction state (highlight, scroll and drag) and rebuilds the layout from the
 * items on every call. Rows are stacked from the top of the unscrolled list, and the frame is
 * sized to the widest text and anchored just above the area's bottom on the button's side. A
 * stylus press inside the frame starts a hold. Moves then either track the highlight or, once past
 * a threshold in a list that overflows, drag the scroll; a release chooses only when no drag
 * happened. Keys step the highlight over separators and scroll it into view.
 */
#include "platform/chrome/menu_popup.h"

#include <algorithm>
#include <cstdlib>

#include "platform/display/input_event.h"
#include "platform/graphics/text.h"

namespace qv::platform {

namespace {

// Greyed items can be highlighted by the stylus or by keys, but they are never lit and never
// chosen.
bool choosable(const MenuItem& item) {
  return !item.separator && !item.greyed;
}

}  // namespace

// The metrics are scaled by area.right, which is taken as the screen width.
MenuPopup::MenuPopup(Window owner, int position, const Rect& area)
    : owner_(owner), position_(position), area_(area), metrics_(area.right) {}

MenuPopup::Layout MenuPopup::layout(const std::vector<MenuItem>& items) const {
  const LookMetrics& m = metrics_;
  const Font font = m.font();
  // At the 240 reference an item row is 13 + 14 = 27 pixels high and a separator row is 9.
  const int itemHeight = m.fontHeight() + m.scale(14), separator = m.scale(9);
  const int checkColumn = m.scale(26), pad = m.scale(4);
  int width = m.scale(120);
  Layout l;
  for (const MenuItem& item : items) {
    const int h = item.separator ? separator : itemHeight;
    l.rows.push_back({0, l.height, 0, l.height + h});
    l.height += h;
    // The width starts at 120 at the reference and grows to fit the check column, the text and an
    // 18-pixel margin.
    if (!item.separator) width = std::max(width, checkColumn + font.width(item.text) + m.scale(18));
  }
  // The frame keeps a 4-pixel margin inside the area and an 8-pixel clearance in height; rows that
  // do not fit then scroll inside the view.
  width = std::min(width, area_.width() - 2 * m.scale(4));
  const int height = std::min(l.height + 2 * pad, area_.height() - m.scale(8));
  const int left = position_ == 0 ? area_.left + m.scale(4) : area_.right - m.scale(4) - width;
  // The frame's bottom sits 3 pixels above the area's bottom, so the menu grows upward from the
  // soft-key bar.
  l.frame = Rect::fromSize(left, area_.bottom - m.scale(3) - height, width, height);
  l.view = {l.frame.left + 1, l.frame.top + pad, l.frame.right - 1, l.frame.bottom - pad};
  for (Rect& r : l.rows) {
    r.left = l.view.left;
    r.right = l.view.right;
  }
  return l;
}

int MenuPopup::itemAt(const Layout& l, Point p) const {
  if (!l.view.contains(p)) return -1;
  // Adding the scroll turns a screen y into a y in the unscrolled list, the space the rows are
  // stored in.
  const int y = p.y - l.view.top + scroll_;
  for (size_t i = 0; i < l.rows.size(); ++i)
    if (y >= l.rows[i].top && y < l.rows[i].bottom) return static_cast<int>(i);
  return -1;
}

void MenuPopup::scrollTo(const Layout& l, int offset) {
  // The largest scroll is the total row height minus the view's height, or 0 when everything fits.
  scroll_ = std::clamp(offset, 0, std::max(0, l.height - l.view.height()));
}

void MenuPopup::showItem(const Layout& l, int index) {
  if (index < 0 || index >= static_cast<int>(l.rows.size())) return;
  const Rect& r = l.rows[index];
  // This scrolls the least amount needed: up to the row's top, or down until the row's bottom
  // meets the view's bottom.
  if (r.top < scroll_)
    scrollTo(l, r.top);
  else if (r.bottom > scroll_ + l.view.height())
    scrollTo(l, r.bottom - l.view.height());
}

MenuPopup::Result MenuPopup::choose(const std::vector<MenuItem>& items, int index) const {
  // An index of -1, an out-of-range index, a separator or a greyed item all give Keep with command
  // 0.
  if (index < 0 || index >= static_cast<int>(items.size()) || !choosable(items[index])) return {};
  return {Outcome::Choose, items[index].command};
}

MenuPopup::Result MenuPopup::stylusDown(Point p, const std::vector<MenuItem>& items) {
  const Layout l = layout(items);
  // A press outside the frame closes the menu and starts no hold.
  if (!l.frame.contains(p)) return {Outcome::Close, 0};
  held_ = true;
  dragging_ = false;
  dragStartY_ = p.y;
  dragStartScroll_ = scroll_;
  const int i = itemAt(l, p);
  highlight_ = i >= 0 && !items[i].separator ? i : -1;
  return {};
}

MenuPopup::Result MenuPopup::stylusMove(Point p, const std::vector<MenuItem>& items) {
  if (!held_) return {};
  const Layout l = layout(items);
  const bool scrolls = l.height > l.view.height();
  // A drag starts only in a list that overflows, after more than 6 scaled pixels of vertical
  // travel. Once started it lasts until release.
  if (scrolls && !dragging_ && std::abs(p.y - dragStartY_) > metrics_.scale(6)) dragging_ = true;
  if (dragging_) {
    // Moving the stylus down lowers the scroll, so the rows follow the stylus.
    scrollTo(l, dragStartScroll_ - (p.y - dragStartY_));
    highlight_ = -1;
    return {};
  }
  const int i = itemAt(l, p);
  highlight_ = i >= 0 && !items[i].separator ? i : -1;
  return {};
}

MenuPopup::Result MenuPopup::stylusUp(Point p, const std::vector<MenuItem>& items) {
  // Running the move first lets the release point update the drag and the highlight before the
  // choice is made.
  stylusMove(p, items);
  const bool wasHeld = held_, dragged = dragging_;
  held_ = dragging_ = false;
  // Nothing is chosen after a drag, or when the press started outside the frame.
  if (!wasHeld || dragged) return {};
  return choose(items, itemAt(layout(items), p));
}

MenuPopup::Result MenuPopup::key(uint32_t code, const std::vector<MenuItem>& items) {
  const int count = static_cast<int>(items.size());
  switch (code) {
    case KeyUp:
    case KeyDown: {
      const int direction = code == KeyDown ? 1 : -1;
      // With no highlight, Down starts at the first item and Up at the last. Running off either
      // end leaves the highlight as it was, with no wrapping.
      int i = highlight_ >= 0 ? highlight_ + direction : (direction > 0 ? 0 : count - 1);
      while (i >= 0 && i < count && items[i].separator) i += direction;
      if (i >= 0 && i < count) {
        highlight_ = i;
        showItem(layout(items), i);
      }
      return {};
    }
    case KeyAction:
      return choose(items, highlight_);
    case KeyLeft:
    case KeyRight:
    case kKeyCloseButton:
    case kKeySoftLeft:
    case kKeySoftRight:
      // Left, Right, the close button and either soft key all close the menu.
      return {Outcome::Close, 0};
    default:
      return {};
  }
}

void MenuPopup::draw(Surface& screen, const std::vector<MenuItem>& items) const {
  const LookMetrics& m = metrics_;
  const Layout l = layout(items);
  // The frame is drawn over a copy of itself dimmed by 30% and shifted down and right, leaving a
  // shadow on those edges.
  dimArea(screen, l.frame.offset(m.scale(2), m.scale(3)), 30);
  frameRoundRect(screen, l.frame, m.scale(6), 1, look::kFrame, look::kBack);

  // The rows are drawn into a picture of the view, so scrolled rows are cut at its edges.
  Surface rows(std::max(1, l.view.width()), std::max(1, l.view.height()));
  // The max(1, ...) above keeps the picture from having a zero size when the view is empty.
  rows.fill(look::kBack);
  const Font font = m.font();
  TextFormat f;
  f.vertical = VAlign::Centre;
  f.wordEllipsis = true;
  const int checkColumn = m.scale(26), inset = m.scale(3);
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    const Rect r = l.rows[i].offset(-l.view.left, -scroll_);
    // Rows wholly above or below the picture are skipped.
    if (r.bottom <= 0 || r.top >= rows.height()) continue;
    if (item.separator) {
      const int y = (r.top + r.bottom) / 2;
      rows.fill({r.left + m.scale(8), y, r.right - m.scale(8), y + 1}, look::kDivider);
      continue;
    }
    const bool lit = static_cast<int>(i) == highlight_ && !item.greyed;
    if (lit)
      fillRoundRect(rows, {r.left + inset, r.top + 1, r.right - inset, r.bottom - 1}, m.scale(4),
                    look::kAccent);
    const Colour ink = lit ? kWhite : item.greyed ? look::kGreyText : look::kText;
    if (item.checked) {
      const int side = m.scale(12);
      // The tick is centred in the check column.
      const int cx = r.left + checkColumn / 2 + inset, cy = (r.top + r.bottom) / 2;
      drawTick(rows, Rect::fromSize(cx - side / 2, cy - side / 2, side, side), m.scale(2),
               lit           ? kWhite
               : item.greyed ? look::kGreyText
                             : look::kAccent);
    }
    drawText(rows, font, item.text, {r.left + checkColumn, r.top, r.right - m.scale(10), r.bottom},
             f, ink);
  }
  screen.copyFrom(rows, l.view.left, l.view.top);
}

std::optional<Rect> MenuPopup::itemRect(uint32_t command,
                                        const std::vector<MenuItem>& items) const {
  const Layout l = layout(items);
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].separator || items[i].command != command) continue;
    // A row partly scrolled out returns only its visible part. The first matching item decides the
    // result, even when that item is out of view.
    const Rect r = l.rows[i].offset(0, l.view.top - scroll_).intersect(l.view);
    if (r.empty()) return std::nullopt;
    return r;
  }
  return std::nullopt;
}

}  // namespace qv::platform

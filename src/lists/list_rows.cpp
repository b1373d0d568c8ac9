/*
 * Draws single rows of a list or menu. rowFont builds the item font from two skin metrics.
 * drawIcon copies the top-left S x S pixels of a skin icon with colour keying. drawRow paints its
 * layers in a fixed order: selection fill, check fill, icon, optional arrow, text, then the line
 * under the row, so each later layer lies over the earlier ones. RowStyle carries what stays fixed
 * for one paint.
 */
#include "lists/list_rows.h"

#include <algorithm>

#include "platform/graphics/drawing.h"
#include "platform/graphics/text.h"

namespace qv::lists {

namespace {

platform::Colour listColour(const skin::Skin& skin, size_t index) {
  return platform::colourFromValue(skin.listColour(index));
}

// Space between the arrow and the right edge, and between the text and the arrow.
constexpr int kArrowMargin = 4;
constexpr int kTextRightMargin = 5;
constexpr int kTextBeforeArrow = 6;
constexpr int kCheckInset = 2;

}  // namespace

platform::Font rowFont(const skin::Skin& skin, bool clearType) {
  const bool bold = skin.listMetric(skin::metric::ItemBold) == 1;
  return platform::Font::create(skin.listMetric(skin::metric::ItemFontHeight),
                                bold ? platform::kWeightBold : platform::kWeightNormal, clearType);
}

void drawIcon(platform::Surface& target, const skin::Skin& skin, int32_t index, int x, int y) {
  const skin::SkinBitmap* icon = skin.icon(index);
  const int size = skin.iconSize();
  if (!icon || size <= 0) return;
  // Clipping to the bitmap's own size keeps the copy inside a small icon: with S = 16 and a 12 x
  // 20 icon, 12 x 16 pixels are copied.
  const platform::Rect from{0, 0, std::min(size, icon->width), std::min(size, icon->height)};
  target.copyKeyed(icon->surface, from.offset(x, y), from);
}

void drawRow(platform::Surface& target, const RowStyle& style, const ListItem& item, int32_t index,
             bool selected, int y) {
  const skin::Skin& skin = style.skin;
  const int r = style.rowHeight;
  const int s = skin.iconSize();
  if (selected) {
    // The first row's fill reaches its top edge; later rows leave the line above them visible.
    const int d = index > 0 ? 1 : 0;
    target.fill({0, y + d, style.width, y + r}, listColour(skin, skin::colour::SelectedFill));
  }
  if (item.checked)
    target.fill({kCheckInset, y + kCheckInset, r - kCheckInset, y + r - kCheckInset},
                listColour(skin, skin::colour::CheckFill));

  platform::Rect text{style.textLeft, y, style.width - kTextRightMargin, y + r};
  // Icons are centred in the R-wide icon column: with R = 24 and S = 16, the icon's top left is at
  // (4, y + 4).
  drawIcon(target, skin, item.icon, (r - s) / 2, y + (r - s) / 2);
  // The text gives up room for the arrow only when the skin has an arrow icon; otherwise hasArrow
  // is ignored and the text keeps its full width.
  if (item.hasArrow && skin.icon(skin::icon::Arrow)) {
    drawIcon(target, skin, skin::icon::Arrow, style.width - s - kArrowMargin, y + (r - s) / 2);
    text.right = style.width - s - kTextBeforeArrow;
  }

  platform::TextFormat format;
  format.vertical = platform::VAlign::Centre;
  format.wordEllipsis = true;
  const size_t textColour = selected ? skin::colour::SelectedText : skin::colour::Text;
  platform::drawText(target, style.font, item.text, text, format, listColour(skin, textColour));

  // Only menu rows honour an item's solidSeparator; every other row gets the dashed line.
  const bool solid = style.solidSeparators && item.solidSeparator;
  platform::drawLine(target, {0, y + r}, {style.width, y + r},
                     platform::Pen{listColour(skin, skin::colour::Separator), !solid});
}

}  // namespace qv::lists

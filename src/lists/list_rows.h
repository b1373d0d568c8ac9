#pragma once
// Drawing one row of a list or menu in the skin's list colours: the selection
// fill, the check mark, the icon, the arrow, the text and the line under it.
// Shared by the list window and the menu panel, which differ only in where the
// text starts and in the line's style.
//
// Thread: user-interface thread only.

#include "lists/list_model.h"
#include "platform/graphics/font.h"
#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::lists {

// What stays the same for every row of one paint.
struct RowStyle {
  const skin::Skin& skin;
  platform::Font font;  // row font (metrics 4 and 5)
  int rowHeight = 1;    // R, also the width of the icon column
  int width = 0;        // the rows span 0..width
  int textLeft = 0;     // left edge of the text rectangle
  // Menu rows draw a solid line under rows that ask for it; list rows never do.
  bool solidSeparators = false;
};

// The row font of the skin: metrics 4 (height) and 5 (bold when 1).
platform::Font rowFont(const skin::Skin& skin, bool clearType);

// Draws item as row `index` with its top edge at y.
void drawRow(platform::Surface& target, const RowStyle& style, const ListItem& item, int32_t index,
             bool selected, int y);

// Draws icon `index` of the skin with its top left at (x, y): the top-left S x S
// pixels of its picture, magenta transparent. Nothing when it is not drawable.
void drawIcon(platform::Surface& target, const skin::Skin& skin, int32_t index, int x, int y);

}  // namespace qv::lists

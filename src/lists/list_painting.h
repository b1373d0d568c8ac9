#pragma once
// The list window's picture in list mode and the geometry it is laid out by:
// the title bar, the rows below it, the icon column and the scroll indicator
// along the right edge.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "lists/list_model.h"
#include "lists/list_scrolling.h"
#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::lists {

// Face pixels, from the skin's size and list metrics.
struct ListLayout {
  int width = 0;        // W
  int height = 0;       // H
  int titleHeight = 0;  // T0: the rows start below the title bar
  int rowHeight = 1;    // R: also the width of the icon column

  static ListLayout of(const skin::Skin& skin);
  RowArea rows() const { return {titleHeight, height, rowHeight}; }
  // Radius of the scroll indicator; presses at and right of stripLeft() move the list by it.
  int markRadius() const { return width / 35; }
  int stripLeft() const { return width - 2 * markRadius() - 15; }
};

// Where the scroll indicator's centre lies: T0 with the first row at the top,
// H with the last row at the bottom (and T0 when the rows exactly fill the list).
int scrollMarkY(const ListModel& model, const ListLayout& layout);

// The scroll that puts the indicator at y, for a drag along the strip (not yet clamped).
int32_t scrollForMark(const ListModel& model, const ListLayout& layout, int y);

// Paints the whole list picture off screen (W x H) and copies it to target at
// (0, 0). Returns how many rows it looked at: those on the face and the one
// below them that ends the loop, however long the list.
int paintList(platform::Surface& target, const skin::Skin& skin, const ListModel& model,
              bool clearType);

}  // namespace qv::lists

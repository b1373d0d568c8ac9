/*
 * Implements the row arithmetic of the list window and menu panel. Intermediates are 64-bit, so
 * large counts, heights and scrolls cannot overflow before results are compared or narrowed. After
 * clampScroll the scroll is never positive, and a Gesture is reset by begin and updated by follow.
 */
#include "lists/list_scrolling.h"

#include <algorithm>
#include <cstdlib>

namespace qv::lists {

int usableRowHeight(int32_t stored) {
  return std::clamp(stored, int32_t{1}, kMaxRowHeight);
}

int32_t rowAt(const ListModel& model, const RowArea& area, int y) {
  const int64_t offset = int64_t{y} - model.scroll - area.top;
  // Truncation towards zero means a point less than a row above the first row still hits row 0: an
  // offset of -5 with R = 20 gives 0.
  const int64_t row = offset / area.rowHeight;
  return row >= 0 && row < model.count() ? static_cast<int32_t>(row) : -1;
}

void clampScroll(ListModel& model, const RowArea& area) {
  const int64_t lowest = int64_t{area.bottom} - int64_t{area.rowHeight} * model.count() - area.top;
  if (model.scroll < lowest) model.scroll = static_cast<int32_t>(lowest);
  if (model.scroll > 0) model.scroll = 0;
}

void scrollSelectionIntoView(ListModel& model, const RowArea& area) {
  const int64_t s = model.selected;
  const int64_t r = area.rowHeight;
  const int64_t bottomLimit = int64_t{area.bottom} - r * (s + 1) - area.top - kShowSelectionMargin;
  if (model.scroll > bottomLimit) model.scroll = static_cast<int32_t>(bottomLimit);
  // With selected -1, this limit is margin + R, which is above 0, so the final clamp returns the
  // list to scroll 0.
  const int64_t topLimit = kShowSelectionMargin - r * s;
  if (model.scroll < topLimit) model.scroll = static_cast<int32_t>(topLimit);
  clampScroll(model, area);
}

void selectNext(ListModel& model) {
  const int32_t next = model.selected + 1;
  model.selected = next < model.count() ? next : (model.count() > 0 ? 0 : -1);
}

void selectPrevious(ListModel& model) {
  const int32_t previous = model.selected - 1;
  // Starting from -1, this picks the last row; an empty list yields -1.
  model.selected = previous >= 0 ? previous : model.count() - 1;
}

void Gesture::begin(Mode newMode, int y, int32_t scroll) {
  mode = newMode;
  pressY = y;
  currentY = y;
  pressScroll = scroll;
  moved = false;
}

bool Gesture::follow(int y) {
  currentY = y;
  if (std::abs(pressY - y) > kDragThreshold) moved = true;
  return moved;
}

}  // namespace qv::lists

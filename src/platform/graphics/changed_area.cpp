/*
 * Compares rows with memcmp, trims equal rows off the top and bottom, then narrows the columns
 * from both ends within the rows left.
 */
#include "platform/graphics/changed_area.h"

#include <algorithm>
#include <cstring>

namespace qv::platform {

namespace {

bool rowsEqual(const Surface& a, const Surface& b, int y) {
  return std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width()) * sizeof(uint16_t)) == 0;
}

}  // namespace

Rect changedArea(const Surface& before, const Surface& after) {
  if (before.size() != after.size()) return after.bounds();
  int top = 0, bottom = after.height();
  while (top < bottom && rowsEqual(before, after, top)) ++top;
  // All rows equal gives the empty rectangle; otherwise a differing row stops the bottom trim
  // below.
  if (top == bottom) return {};
  while (rowsEqual(before, after, bottom - 1)) --bottom;
  int left = after.width(), right = 0;
  for (int y = top; y < bottom; ++y) {
    const uint16_t* a = before.row(y);
    const uint16_t* b = after.row(y);
    // Each scan stops where it meets the bounds of earlier rows, since left only falls and right
    // only rises.
    int first = 0, last = after.width();
    while (first < left && a[first] == b[first]) ++first;
    while (last > std::max(right, first) && a[last - 1] == b[last - 1]) --last;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  return {left, top, right, bottom};
}

}  // namespace qv::platform

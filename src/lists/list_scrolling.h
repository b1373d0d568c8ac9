#pragma once
// Row arithmetic shared by the list window and the menu panel: which row lies
// under a point, how far the rows may scroll, the key steps and the state of a
// press-drag-release gesture. An area is the band of the surface the rows are
// shown in, from `top` (where row 0 starts at scroll 0) to `bottom`.

#include <cstdint>

#include "lists/list_model.h"

namespace qv::lists {

// A press further than this many pixels (vertically) from where it began is a drag.
inline constexpr int kDragThreshold = 10;
// The margin kept between the selected row and the ends of the area.
inline constexpr int kShowSelectionMargin = 10;

struct RowArea {
  int top = 0;
  int bottom = 0;
  int rowHeight = 1;  // R; at least 1
};

// Row heights above this count as this: a row's top plus its height stays within int.
inline constexpr int32_t kMaxRowHeight = 32767;

// The skin's row height made safe to divide by and to add to a row's top:
// values below 1 count as 1, values above kMaxRowHeight as kMaxRowHeight.
int usableRowHeight(int32_t stored);

// The row shown at y: (y - scroll - top) / R, truncated towards zero; -1 when
// that is not a row (past the last one, or a point more than a row above the first).
int32_t rowAt(const ListModel& model, const RowArea& area, int y);

// Keeps the last row from leaving a gap at the bottom and the first row from
// leaving one at the top; a list shorter than the area always ends at 0.
void clampScroll(ListModel& model, const RowArea& area);

// Scrolls so that the selected row (which may be -1) lies at least the margin
// inside the area, then clamps.
void scrollSelectionIntoView(ListModel& model, const RowArea& area);

// Down: the next row, wrapping to the first (-1 in an empty list). Up: the
// previous row, wrapping to the last.
void selectNext(ListModel& model);
void selectPrevious(ListModel& model);

// A press that may become a drag. The list window adds its title and strip modes.
struct Gesture {
  enum class Mode : int32_t { Idle = 0, ListPress = 5, TitlePress = 6, StripPress = 7 };
  Mode mode = Mode::Idle;
  int pressY = 0;
  int32_t pressScroll = 0;
  int currentY = 0;
  bool moved = false;  // once set it stays set until the release

  void begin(Mode newMode, int y, int32_t scroll);
  // Follows the stylus; returns whether the press has become a drag.
  bool follow(int y);
};

}  // namespace qv::lists

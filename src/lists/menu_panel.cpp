/*
 * Places, paints and drives the pop-up menu panel. rect() and area() take the panel's place and
 * row height from the skin's face size and row metric. draw() paints the model's rows over a
 * backdrop frozen from the window on the first draw after prepareBackdrop, then copies the whole
 * backdrop back to the window. The stylus and key handlers change the owner's model, report a
 * chosen row through the owner callback and ask for a repaint; captured_ stays set until
 * prepareBackdrop or freeBackdrop clears it.
 */
#include "lists/menu_panel.h"

#include "lists/list_rows.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"

namespace qv::lists {

namespace {

// Width of the frame drawn around the panel in the selection colour.
constexpr int kFrameWidth = 2;

platform::Colour listColour(const skin::Skin& skin, size_t index) {
  return platform::colourFromValue(skin.listColour(index));
}

void repaint(platform::Window window) {
  platform::invalidate(window, false);
}

}  // namespace

platform::Rect MenuPanel::rect() const {
  if (!skin_) return {};
  const int w = skin_->faceWidth();
  const int h = skin_->faceHeight();
  // Integer twentieths of the face: a 240 by 320 face gives the panel {12, 16, 228, 304}.
  return {w / 20, h / 20, (w * 19) / 20, (h * 19) / 20};
}

RowArea MenuPanel::area() const {
  // With no skin the stored row height falls back to 1 before usableRowHeight is applied; the rows
  // span the panel from top to bottom.
  const int32_t stored = skin_ ? skin_->listMetric(skin::metric::RowHeight) : 1;
  const platform::Rect panel = rect();
  return {panel.top, panel.bottom, usableRowHeight(stored)};
}

void MenuPanel::prepareBackdrop() {
  captured_ = false;
}

void MenuPanel::freeBackdrop() {
  backdrop_ = platform::Surface();
  captured_ = false;
}

void MenuPanel::captureBackdrop(const platform::Surface& window) {
  backdrop_ = platform::Surface(skin_->faceWidth(), skin_->faceHeight());
  backdrop_.copyFrom(window, 0, 0);
  const platform::Rect panel = rect();
  const platform::Rect frame{panel.left - kFrameWidth, panel.top - kFrameWidth,
                             panel.right + kFrameWidth, panel.bottom + kFrameWidth};
  // The frame rectangle is filled first and the panel over it, so only a ring kFrameWidth pixels
  // wide keeps the selection colour.
  backdrop_.fill(frame, listColour(*skin_, skin::colour::SelectedFill));
  backdrop_.fill(panel, listColour(*skin_, skin::colour::Background));
  captured_ = true;
}

void MenuPanel::draw(const ListModel& model, bool clearType, platform::Surface& window) {
  if (!skin_) return;
  // The window's picture is frozen as it is now, before any panel is painted into it.
  if (!captured_) captureBackdrop(window);

  const int r = area().rowHeight;
  const platform::Rect panel = rect();
  const int panelHeight = panel.height();
  platform::Surface rows(panel.width(), panelHeight);
  rows.fill(listColour(*skin_, skin::colour::Background));
  rows.fill({0, 0, r, panelHeight}, listColour(*skin_, skin::colour::IconColumn));

  const RowStyle style{*skin_, rowFont(*skin_, clearType), r, panel.width(), r + 4, true};
  for (int32_t j = 0; j < model.count(); ++j) {
    // Computed in 64 bits so scroll plus row offset cannot overflow. With scroll -50 and row
    // height 30, row 0 (top -50) is skipped and row 1 (top -20) is drawn partly cut off.
    const int64_t top = int64_t{model.scroll} + int64_t{r} * j;
    if (top > panelHeight) break;  // this row and all after it lie below the panel
    if (top + r < 0) continue;     // above the panel
    drawRow(rows, style, model.items[static_cast<size_t>(j)], j, j == model.selected,
            static_cast<int>(top));
  }

  // Rows go into the backdrop's panel area, so the frame and the frozen picture around the panel
  // come back unchanged on every draw.
  backdrop_.copyFrom(rows, panel.left, panel.top);
  window.copyFrom(backdrop_, 0, 0);
}

void MenuPanel::press(ListModel& model, platform::Window window, int, int y) {
  const platform::Rect panel = rect();
  // A press outside the panel starts no gesture, so the release that follows is not taken as a
  // tap.
  if (y < panel.top || y >= panel.bottom) return;
  gesture_.begin(Gesture::Mode::ListPress, y, model.scroll);
  model.selected = rowAt(model, area(), y);
  repaint(window);
}

void MenuPanel::move(ListModel& model, platform::Window window, int, int y) {
  if (gesture_.mode != Gesture::Mode::ListPress) return;
  if (!gesture_.follow(y)) return;
  // Scroll follows the stylus from where it was at the press: pressing at y 100 with scroll 0 and
  // moving to 70 gives scroll -30, then clamped.
  model.scroll = gesture_.pressScroll + (y - gesture_.pressY);
  clampScroll(model, area());
  repaint(window);
}

void MenuPanel::release(ListModel& model, const ListOwnerCallback& callback,
                        platform::Window window, int, int y) {
  // The gesture goes back to Idle whether or not this was a tap.
  const bool tap = gesture_.mode == Gesture::Mode::ListPress && !gesture_.moved;
  gesture_.mode = Gesture::Mode::Idle;
  if (!tap) return;
  // The row is read again at the release point and may be -1; the owner gets it through the
  // callback.
  model.selected = rowAt(model, area(), y);
  if (callback) callback(window, ListNotification::MenuEntryChosen);
  repaint(window);
}

bool MenuPanel::key(ListModel& model, const ListOwnerCallback& callback, platform::Window window,
                    uint32_t key) {
  switch (key) {
    case platform::KeyDown:
      selectNext(model);
      scrollIntoView(model, window);
      return true;
    case platform::KeyUp:
      selectPrevious(model);
      scrollIntoView(model, window);
      return true;
    case platform::KeyAction:
      if (callback) callback(window, ListNotification::MenuEntryChosen);
      repaint(window);
      return true;
    default:
      return false;
  }
}

void MenuPanel::scrollIntoView(ListModel& model, platform::Window window) {
  scrollSelectionIntoView(model, area());
  repaint(window);
}

}  // namespace qv::lists

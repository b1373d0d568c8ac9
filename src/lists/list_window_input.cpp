// The list window's keys and stylus: in list mode here, in menu mode through
// the menu panel.

#include "lists/list_window_state.h"
#include "platform/screen/window_messages.h"

namespace qv::lists::detail {

namespace {

using Mode = Gesture::Mode;

void scrollIntoView(ListWindowState& g, platform::Window w) {
  scrollSelectionIntoView(g.list(), g.layout().rows());
  repaint(w);
}

void listKey(ListWindowState& g, platform::Window w, uint32_t key) {
  switch (key) {
    case platform::KeyDown:
      selectNext(g.list());
      scrollIntoView(g, w);
      break;
    case platform::KeyUp:
      selectPrevious(g.list());
      scrollIntoView(g, w);
      break;
    case platform::KeyAction:
      notify(w, ListNotification::ItemActivated);
      repaint(w);
      break;
    default:
      break;
  }
}

// Presses in the title bar wait for their release; presses in the strip at
// the right edge move the list by the indicator; the others light a row at once.
void listPress(ListWindowState& g, platform::Window w, int x, int y) {
  const ListLayout layout = g.layout();
  ListModel& model = g.list();
  if (y < layout.titleHeight) {
    g.gesture.begin(Mode::TitlePress, y, model.scroll);
  } else if (x < layout.stripLeft()) {
    g.gesture.begin(Mode::ListPress, y, model.scroll);
    model.selected = rowAt(model, layout.rows(), y);
    repaint(w);
  } else {
    g.gesture.begin(Mode::StripPress, y, model.scroll);
  }
}

void listMove(ListWindowState& g, platform::Window w, int y) {
  const ListLayout layout = g.layout();
  ListModel& model = g.list();
  if (g.gesture.mode == Mode::ListPress) {
    if (!g.gesture.follow(y)) return;  // still a tap
    model.scroll = g.gesture.pressScroll + (y - g.gesture.pressY);
  } else if (g.gesture.mode == Mode::StripPress) {
    model.scroll = scrollForMark(model, layout, y);
  } else {
    return;
  }
  clampScroll(model, layout.rows());
  repaint(w);
}

// A tap activates the row under it, or flips its check mark in the icon
// column of a checkable list; a drag only ends.
void listRelease(ListWindowState& g, platform::Window w, int x, int y) {
  const Gesture gesture = g.gesture;
  g.gesture.mode = Mode::Idle;
  const ListLayout layout = g.layout();
  ListModel& model = g.list();
  if (gesture.mode == Mode::ListPress) {
    repaint(w);
    if (gesture.moved) return;
    model.selected = rowAt(model, layout.rows(), y);
    if (model.checkable && x < layout.rowHeight) {
      // Below the last row there is no check mark to flip, and nothing happens.
      if (model.holds(model.selected)) {
        ListItem& item = model.items[static_cast<size_t>(model.selected)];
        item.checked = !item.checked;
      }
    } else {
      notify(w, ListNotification::ItemActivated);
    }
  } else if (gesture.mode == Mode::TitlePress && y < layout.titleHeight) {
    notify(w, ListNotification::TitleTapped);
    repaint(w);
  }
}

}  // namespace

void keyDown(ListWindowState& g, platform::Window w, uint32_t key) {
  if (g.menuOpen) {
    const ListOwnerCallback callback = g.callback;
    g.panel.key(g.menu(), callback, w, key);
  } else {
    listKey(g, w, key);
  }
}

void stylus(ListWindowState& g, platform::Window w, uint32_t message, intptr_t point) {
  const int x = platform::pointX(point);
  const int y = platform::pointY(point);
  if (g.menuOpen) {
    if (message == platform::MsgStylusDown) {
      g.panel.press(g.menu(), w, x, y);
    } else if (message == platform::MsgStylusMove) {
      g.panel.move(g.menu(), w, x, y);
    } else {
      const ListOwnerCallback callback = g.callback;
      g.panel.release(g.menu(), callback, w, x, y);
    }
    return;
  }
  if (message == platform::MsgStylusDown)
    listPress(g, w, x, y);
  else if (message == platform::MsgStylusMove)
    listMove(g, w, y);
  else
    listRelease(g, w, x, y);
}

}  // namespace qv::lists::detail

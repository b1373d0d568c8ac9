/*
 * Runs the list window, of which at most one exists. registerListWindowClass fills a shared class
 * state holding the setup and menu panel. createListWindow attaches a per-window ListWindowState
 * with the owner's model and callback. procedure routes platform messages to painting, key, stylus
 * and soft-key handling, or else to the owner's list messages. The window shows either the list
 * or, while menuOpen, the menu panel over a frozen backdrop. Opening and closing the menu swap the
 * soft keys between the setup's menu texts and the owner's saved texts.
 */
#include "lists/list_window.h"

#include "lists/list_painting.h"
#include "lists/list_window_state.h"
#include "platform/widgets/back_at_player.h"

namespace qv::lists {

namespace detail {

ListLayout ListWindowClassState::layout() const {
  // Without a skin the layout stays default: zero width and height and R = 1.
  return setup.skin ? ListLayout::of(*setup.skin) : ListLayout{};
}

void ListWindowState::clear() {
  model = nullptr;
  emptyModel = ListModel();
  callback = nullptr;
  gesture = Gesture();
  softKeyTexts = {};
  menuOpen = false;
  menuModel = nullptr;
  panel.freeBackdrop();
}

ListWindowState* stateOf(platform::Window w) {
  return platform::windowState<ListWindowState>(w);
}

void notify(platform::Window window, ListNotification code) {
  ListWindowState* g = stateOf(window);
  // The callback is copied before the call, so the owner may replace it, or destroy the window,
  // while it runs.
  const ListOwnerCallback callback = g ? g->callback : nullptr;
  if (callback) callback(window, code);
}

void repaint(platform::Window window) {
  platform::invalidate(window, false);
}

}  // namespace detail

namespace {

using detail::ListWindowState;

detail::ListWindowClassState* classState() {
  return platform::classState<detail::ListWindowClassState>(kListWindowClass);
}

ListModel* modelParameter(uintptr_t first) {
  return reinterpret_cast<ListModel*>(first);
}

const std::u16string_view* textParameter(intptr_t second) {
  return reinterpret_cast<const std::u16string_view*>(second);
}

bool created(ListWindowState& g, platform::Window w) {
  // Returning false makes MsgCreate answer -1, so creating the window fails.
  if (!g.setup.skin) return false;
  g.panel.freeBackdrop();
  if (g.setup.softKeys) platform::createSoftKeyBar(w, *g.setup.softKeys);
  return true;
}

// The slot is emptied before the owner hears of it: what the owner does then
// finds no list window.
void destroyed(ListWindowState& g, platform::Window w) {
  platform::setWindowState(w, nullptr);
  platform::destroySoftKeyBar(w);
  // The callback is moved out before clear() resets the state, so it survives and is called
  // exactly once with ListDestroyed.
  const ListOwnerCallback callback = std::move(g.callback);
  g.clear();
  if (callback) callback(w, ListNotification::ListDestroyed);
}

void paint(ListWindowState& g, platform::Window w) {
  platform::PaintScope scope(w);
  if (!scope.surface() || !g.setup.skin) return;
  // ClearType is asked for on every paint, through the setup's function when one is set.
  const bool clearType = g.setup.clearType && g.setup.clearType();
  if (g.menuOpen)
    g.panel.draw(g.menu(), clearType, *scope.surface());
  else
    paintList(*scope.surface(), *g.setup.skin, g.list(), clearType);
}

void showSoftKeyTexts(platform::Window w, std::u16string_view left, std::u16string_view right) {
  platform::setSoftKeyText(w, 0, left);
  platform::setSoftKeyText(w, 1, right);
}

void openMenu(ListWindowState& g, platform::Window w, ListModel* menu) {
  // An open panel keeps the picture it froze; a new one freezes the list as last shown.
  if (!g.menuOpen) g.panel.prepareBackdrop();
  g.menuOpen = true;
  g.menuModel = menu;
  // A menu that has just been shown starts with no row highlighted and is scrolled to its top.
  g.menu().selected = -1;
  g.menu().scroll = 0;
  showSoftKeyTexts(w, g.setup.menuCancelText, g.setup.menuOkText);
  detail::repaint(w);
}

void closeMenu(ListWindowState& g, platform::Window w) {
  g.menuOpen = false;
  g.menuModel = nullptr;
  g.panel.freeBackdrop();
  // The owner's own texts come back here, as saved by createListWindow or ListMsgSetSoftKey.
  showSoftKeyTexts(w, g.softKeyTexts[0], g.softKeyTexts[1]);
  detail::repaint(w);
}

void replaceMenu(ListWindowState& g, ListModel* menu) {
  g.menuModel = menu;
  // Unlike openMenu, this leaves the backdrop, menuOpen and the soft keys as they are, and does
  // not repaint.
  g.menu().selected = -1;
  g.menu().scroll = 0;
}

void setSoftKey(ListWindowState& g, platform::Window w, uintptr_t position,
                const std::u16string_view* text) {
  // Only positions 0 (left) and 1 (right) exist; any other position, or a null text, is ignored.
  if (position > 1 || !text) return;
  g.softKeyTexts[position] = *text;
  // While the menu is open its Cancel and OK stay; closing it shows the new text.
  if (!g.menuOpen) platform::setSoftKeyText(w, static_cast<int>(position), *text);
}

void softKey(ListWindowState& g, platform::Window w, uint32_t command) {
  if (!g.setup.softKeys) return;
  const bool left = command == g.setup.softKeys->keys[0].command;
  const bool right = command == g.setup.softKeys->keys[1].command;
  if (!left && !right) return;
  if (left && g.menuOpen) {
    closeMenu(g, w);  // the owner is not told
  } else if (left) {
    detail::notify(w, ListNotification::LeftSoftKey);
  } else {
    // While the menu is open, the right soft key counts as choosing the menu row that is
    // highlighted.
    detail::notify(w,
                   g.menuOpen ? ListNotification::MenuEntryChosen : ListNotification::RightSoftKey);
  }
  // The repaint comes after the owner's synchronous handler, so the changes it made are shown.
  detail::repaint(w);
}

intptr_t ownerMessage(ListWindowState& g, platform::Window w, uint32_t message, uintptr_t first,
                      intptr_t second) {
  switch (message) {
    case ListMsgOpenMenu:
      openMenu(g, w, modelParameter(first));
      break;
    case ListMsgCloseMenu:
      closeMenu(g, w);
      break;
    case ListMsgReplaceMenu:
      replaceMenu(g, modelParameter(first));
      break;
    case ListMsgSetCaption:
      // A null text pointer is ignored.
      if (const std::u16string_view* text = textParameter(second)) platform::setCaption(w, *text);
      break;
    case ListMsgSetSoftKey:
      setSoftKey(g, w, first, textParameter(second));
      break;
    case ListMsgSetModel:
      g.model = modelParameter(first);
      detail::repaint(w);
      break;
    case ListMsgShowSelection:
      scrollSelectionIntoView(g.list(), g.layout().rows());
      detail::repaint(w);
      break;
    default:
      // Unhandled messages get the platform's default result; the handled ones return 0.
      return platform::defaultProcedure(w, message, first, second);
  }
  return 0;
}

intptr_t procedure(platform::Window w, uint32_t message, uintptr_t first, intptr_t second) {
  using namespace platform;
  ListWindowState* const state = detail::stateOf(w);
  // A window of the class made without createListWindow cannot be created.
  if (!state) return message == MsgCreate ? -1 : defaultProcedure(w, message, first, second);
  ListWindowState& g = *state;
  switch (message) {
    case MsgCreate:
      return created(g, w) ? 0 : -1;
    case MsgDestroy:
      destroyed(g, w);
      return 0;
    case MsgActivate:
      platform::closeWhenBackAtPlayer(w, first, second);
      return 0;
    case MsgEraseBackground:
      return 1;  // every paint covers the whole window; the menu needs the last picture kept
    case MsgPaint:
      paint(g, w);
      return 0;
    case MsgKeyDown:
      detail::keyDown(g, w, static_cast<uint32_t>(first));
      return 0;
    case MsgStylusDown:
    case MsgStylusMove:
    case MsgStylusUp:
      detail::stylus(g, w, message, second);
      return 0;
    case MsgCommand:
      softKey(g, w, commandId(first));
      return 0;
    default:
      return ownerMessage(g, w, message, first, second);
  }
}

}  // namespace

bool registerListWindowClass(ListWindowClass setup) {
  if (!setup.skin) return false;
  // The class background is the skin's list colour 0.
  const platform::Colour background = platform::colourFromValue(setup.skin->listColour(0));
  const int32_t icon = setup.icon;
  const bool registered =
      platform::registerClass({std::u16string(kListWindowClass), &procedure, background, icon});
  // A class registered before keeps its procedure, and its state object,
  // which an open window refers to: the new setup goes into it.
  detail::ListWindowClassState* shared = classState();
  if (!shared) {
    auto made = std::make_shared<detail::ListWindowClassState>();
    shared = made.get();
    // The platform takes ownership of the new state; if it refuses, registration reports failure.
    if (!platform::setClassState(kListWindowClass, std::move(made))) return false;
  }
  shared->setup = std::move(setup);
  // The menu panel is rebuilt from the new skin on each registration, and the result of
  // registerClass is returned only after that.
  shared->panel = MenuPanel(*shared->setup.skin);
  return registered;
}

void unregisterListWindowClass() {
  // The open window is destroyed first, while the class state it uses still exists.
  if (const platform::Window w = listWindow(); w != platform::kNoWindow) platform::destroyWindow(w);
  platform::setClassState(kListWindowClass, nullptr);
}

platform::Window createListWindow(platform::ShowCommand show, std::u16string_view caption,
                                  std::u16string_view leftText, std::u16string_view rightText,
                                  ListModel* model, ListOwnerCallback callback) {
  detail::ListWindowClassState* shared = classState();
  if (!shared || !shared->setup.skin) return platform::kNoWindow;
  // Closing an existing window sends its owner ListDestroyed before the new window is made.
  if (const platform::Window old = listWindow(); old != platform::kNoWindow)
    platform::destroyWindow(old);
  // The class may have been unregistered by the old window's owner meanwhile.
  shared = classState();
  if (!shared || !shared->setup.skin) return platform::kNoWindow;
  // The state is built from the shared class state, and the window takes ownership of it; g stays
  // valid after the move.
  auto state = std::make_unique<ListWindowState>(*shared);
  ListWindowState& g = *state;
  const platform::Window w = platform::createWindow(kListWindowClass, caption, std::move(state));
  if (w == platform::kNoWindow) return platform::kNoWindow;
  // With a soft-key bar, the window is shortened by the bar's height.
  if (platform::hasSoftKeyBar(w)) {
    platform::Rect r = platform::windowRect(w);
    r.bottom -= platform::softKeyBarHeight();
    platform::moveWindow(w, r);
  }
  // The model and callback are set only after createWindow returns, so messages during creation
  // find neither.
  g.model = model;
  g.callback = std::move(callback);
  platform::showWindow(w, show);
  platform::updateWindow(w);
  if (ListWindowState* shown = detail::stateOf(w))  // unless showing it closed it again
    shown->softKeyTexts = {std::u16string(leftText), std::u16string(rightText)};
  showSoftKeyTexts(w, leftText, rightText);
  return w;
}

platform::Window listWindow() {
  return platform::findWindowOfClass(kListWindowClass);
}

bool listMenuOpen() {
  const ListWindowState* g = detail::stateOf(listWindow());
  // False when there is no state, that is, no list window.
  return g && g->menuOpen;
}

}  // namespace qv::lists

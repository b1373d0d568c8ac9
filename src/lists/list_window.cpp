#include "lists/list_window.h"

#include "lists/list_painting.h"
#include "lists/list_window_state.h"
#include "platform/widgets/back_at_player.h"

namespace qv::lists {

namespace detail {

ListWindowState& state() {
  static ListWindowState record;
  return record;
}

ListLayout ListWindowState::layout() const {
  return setup.skin ? ListLayout::of(*setup.skin) : ListLayout{};
}

void ListWindowState::clearWindow() {
  window = platform::kNoWindow;
  model = nullptr;
  emptyModel = ListModel();
  callback = nullptr;
  gesture = Gesture();
  softKeyTexts = {};
  menuOpen = false;
  menuModel = nullptr;
  panel.freeBackdrop();
}

void notify(platform::Window window, ListNotification code) {
  const ListOwnerCallback callback = state().callback;
  if (callback) callback(window, code);
}

void repaint(platform::Window window) {
  platform::invalidate(window, false);
}

}  // namespace detail

namespace {

using detail::state;

ListModel* modelParameter(uintptr_t first) {
  return reinterpret_cast<ListModel*>(first);
}

const std::u16string_view* textParameter(intptr_t second) {
  return reinterpret_cast<const std::u16string_view*>(second);
}

bool created(platform::Window w) {
  detail::ListWindowState& g = state();
  if (!g.setup.skin) return false;
  g.clearWindow();
  g.window = w;
  if (g.setup.softKeys) platform::createSoftKeyBar(w, *g.setup.softKeys);
  return true;
}

void destroyed(platform::Window w) {
  detail::ListWindowState& g = state();
  if (w != g.window) return;
  platform::destroySoftKeyBar(w);
  const ListOwnerCallback callback = std::move(g.callback);
  g.clearWindow();
  if (callback) callback(w, ListNotification::ListDestroyed);
}

void paint(platform::Window w) {
  detail::ListWindowState& g = state();
  platform::PaintScope scope(w);
  if (!scope.surface() || !g.setup.skin) return;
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

void openMenu(platform::Window w, ListModel* menu) {
  detail::ListWindowState& g = state();
  // An open panel keeps the picture it froze; a new one freezes the list as last shown.
  if (!g.menuOpen) g.panel.prepareBackdrop();
  g.menuOpen = true;
  g.menuModel = menu;
  g.menu().selected = -1;
  g.menu().scroll = 0;
  showSoftKeyTexts(w, g.setup.menuCancelText, g.setup.menuOkText);
  detail::repaint(w);
}

void closeMenu(platform::Window w) {
  detail::ListWindowState& g = state();
  g.menuOpen = false;
  g.menuModel = nullptr;
  g.panel.freeBackdrop();
  showSoftKeyTexts(w, g.softKeyTexts[0], g.softKeyTexts[1]);
  detail::repaint(w);
}

void replaceMenu(ListModel* menu) {
  detail::ListWindowState& g = state();
  g.menuModel = menu;
  g.menu().selected = -1;
  g.menu().scroll = 0;
}

void setSoftKey(platform::Window w, uintptr_t position, const std::u16string_view* text) {
  detail::ListWindowState& g = state();
  if (position > 1 || !text) return;
  g.softKeyTexts[position] = *text;
  // While the menu is open its Cancel and OK stay; closing it shows the new text.
  if (!g.menuOpen) platform::setSoftKeyText(w, static_cast<int>(position), *text);
}

void softKey(platform::Window w, uint32_t command) {
  detail::ListWindowState& g = state();
  if (!g.setup.softKeys) return;
  const bool left = command == g.setup.softKeys->keys[0].command;
  const bool right = command == g.setup.softKeys->keys[1].command;
  if (!left && !right) return;
  if (left && g.menuOpen) {
    closeMenu(w);  // the owner is not told
  } else if (left) {
    detail::notify(w, ListNotification::LeftSoftKey);
  } else {
    detail::notify(w,
                   g.menuOpen ? ListNotification::MenuEntryChosen : ListNotification::RightSoftKey);
  }
  detail::repaint(w);
}

intptr_t ownerMessage(platform::Window w, uint32_t message, uintptr_t first, intptr_t second) {
  detail::ListWindowState& g = state();
  switch (message) {
    case ListMsgOpenMenu:
      openMenu(w, modelParameter(first));
      break;
    case ListMsgCloseMenu:
      closeMenu(w);
      break;
    case ListMsgReplaceMenu:
      replaceMenu(modelParameter(first));
      break;
    case ListMsgSetCaption:
      if (const std::u16string_view* text = textParameter(second)) platform::setCaption(w, *text);
      break;
    case ListMsgSetSoftKey:
      setSoftKey(w, first, textParameter(second));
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
      return platform::defaultProcedure(w, message, first, second);
  }
  return 0;
}

intptr_t procedure(platform::Window w, uint32_t message, uintptr_t first, intptr_t second) {
  using namespace platform;
  if (message == MsgCreate) return created(w) ? 0 : -1;
  // Another window of the class, made without createListWindow, gets the defaults.
  if (w != state().window) return defaultProcedure(w, message, first, second);
  switch (message) {
    case MsgDestroy:
      destroyed(w);
      return 0;
    case MsgActivate:
      platform::closeWhenBackAtPlayer(w, first, second);
      return 0;
    case MsgEraseBackground:
      return 1;  // every paint covers the whole window; the menu needs the last picture kept
    case MsgPaint:
      paint(w);
      return 0;
    case MsgKeyDown:
      detail::keyDown(w, static_cast<uint32_t>(first));
      return 0;
    case MsgStylusDown:
    case MsgStylusMove:
    case MsgStylusUp:
      detail::stylus(w, message, second);
      return 0;
    case MsgCommand:
      softKey(w, commandId(first));
      return 0;
    default:
      return ownerMessage(w, message, first, second);
  }
}

}  // namespace

bool registerListWindowClass(ListWindowClass setup) {
  detail::ListWindowState& g = state();
  if (!setup.skin) return false;
  g.setup = std::move(setup);
  g.panel = MenuPanel(*g.setup.skin);
  const platform::Colour background = platform::colourFromValue(g.setup.skin->listColour(0));
  return platform::registerClass(
      {std::u16string(kListWindowClass), &procedure, background, g.setup.icon});
}

void unregisterListWindowClass() {
  detail::ListWindowState& g = state();
  if (g.window != platform::kNoWindow) platform::destroyWindow(g.window);
  g.clearWindow();
  g.setup = ListWindowClass();
  g.panel = MenuPanel();
}

platform::Window createListWindow(platform::ShowCommand show, std::u16string_view caption,
                                  std::u16string_view leftText, std::u16string_view rightText,
                                  ListModel* model, ListOwnerCallback callback) {
  detail::ListWindowState& g = state();
  if (!g.setup.skin) return platform::kNoWindow;
  if (g.window != platform::kNoWindow) platform::destroyWindow(g.window);
  const platform::Window w = platform::createWindow(kListWindowClass, caption);
  if (w == platform::kNoWindow) return platform::kNoWindow;
  if (platform::hasSoftKeyBar(w)) {
    platform::Rect r = platform::windowRect(w);
    r.bottom -= platform::softKeyBarHeight();
    platform::moveWindow(w, r);
  }
  g.model = model;
  g.callback = std::move(callback);
  platform::showWindow(w, show);
  platform::updateWindow(w);
  g.softKeyTexts = {std::u16string(leftText), std::u16string(rightText)};
  showSoftKeyTexts(w, leftText, rightText);
  return w;
}

platform::Window listWindow() {
  return state().window;
}

bool listMenuOpen() {
  return state().menuOpen;
}

}  // namespace qv::lists

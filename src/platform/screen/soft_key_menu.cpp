/*
 * Edits the item list of a soft key's menu through SoftKeyMenu, a handle that holds only the owner
 * window and the button position. Each call looks the list up again through UiSession::menuItems.
 * That lookup gives nothing when there is no session, the window is gone or being destroyed, the
 * button has no menu, or the position is not 0 or 1. In those cases edits return false and items
 * returns an empty list. Edits request a redraw only for the active window. The free functions
 * find a handle by the button's command and query the popup the session has open.
 */
#include "platform/screen/soft_key_menu.h"

#include <algorithm>

#include "platform/screen/ui_session.h"

namespace qv::platform {

namespace {

void shownChanged(Window owner) {
  UiSession* s = UiSession::current();
  if (s && s->windows().active() == owner) s->screenChanged();
}

}  // namespace

// A default-constructed handle has position -1, which menuItems rejects, so such a handle is never
// valid.
std::vector<MenuItem>* SoftKeyMenu::menu() const {
  UiSession* s = UiSession::current();
  return s ? s->menuItems(owner_, position_) : nullptr;
}

bool SoftKeyMenu::valid() const {
  return menu() != nullptr;
}

bool SoftKeyMenu::append(uint32_t command, std::u16string_view text) {
  std::vector<MenuItem>* items = menu();
  if (!items) return false;
  MenuItem item;
  item.command = command;
  item.text = text;
  items->push_back(std::move(item));
  shownChanged(owner_);
  return true;
}

bool SoftKeyMenu::appendSeparator() {
  std::vector<MenuItem>* items = menu();
  if (!items) return false;
  MenuItem separator;
  separator.separator = true;
  items->push_back(separator);
  shownChanged(owner_);
  return true;
}

bool SoftKeyMenu::remove(uint32_t command) {
  std::vector<MenuItem>* items = menu();
  if (!items) return false;
  // Separators are skipped, so only the first real item with the command is removed.
  auto it = std::find_if(items->begin(), items->end(), [&](const MenuItem& item) {
    return !item.separator && item.command == command;
  });
  if (it == items->end()) return false;
  items->erase(it);
  shownChanged(owner_);
  return true;
}

namespace {

template <typename F>
bool changeItem(std::vector<MenuItem>* items, uint32_t command, F f) {
  if (!items) return false;
  for (MenuItem& item : *items)
    if (!item.separator && item.command == command) {
      f(item);
      return true;
    }
  return false;
}

}  // namespace

bool SoftKeyMenu::check(uint32_t command, bool checked) {
  // A redraw is requested only when an item was found and changed.
  const bool found = changeItem(menu(), command, [&](MenuItem& item) { item.checked = checked; });
  if (found) shownChanged(owner_);
  return found;
}

bool SoftKeyMenu::grey(uint32_t command, bool greyed) {
  const bool found = changeItem(menu(), command, [&](MenuItem& item) { item.greyed = greyed; });
  if (found) shownChanged(owner_);
  return found;
}

std::vector<MenuItem> SoftKeyMenu::items() const {
  const std::vector<MenuItem>* items = menu();
  // Returns a copy, so the caller's list does not follow later edits.
  return items ? *items : std::vector<MenuItem>();
}

SoftKeyMenu softKeyMenu(Window owner, uint32_t buttonCommand) {
  UiSession* s = UiSession::current();
  const WindowRecord* r = s ? s->windows().find(owner) : nullptr;
  if (!r || !r->softKeys) return {};
  // The left button is checked first. When both buttons share the command and both have menus, the
  // left one's menu is returned.
  for (int position = 0; position < 2; ++position) {
    const SoftKey& key = r->softKeys->keys[position];
    if (key.command == buttonCommand && key.menu) return {owner, position};
  }
  return {};
}

bool softKeyMenuOpen() {
  UiSession* s = UiSession::current();
  return s && s->openMenu();
}

std::optional<Rect> openMenuItemRect(uint32_t command) {
  UiSession* s = UiSession::current();
  const MenuPopup* popup = s ? s->openMenu() : nullptr;
  if (!popup) return std::nullopt;
  const std::vector<MenuItem>* items = s->menuItems(popup->owner(), popup->position());
  // The item's place is worked out from the current items. A list that is gone since the menu
  // opened gives none.
  return items ? popup->itemRect(command, *items) : std::nullopt;
}

}  // namespace qv::platform

// Input while a soft-key menu is open: the menu takes the stylus and the
// keys until it closes; choosing an item closes it and sends the command.

#include "platform/screen/ui_session.h"
#include "platform/screen/window_messages.h"

namespace qv::platform {

std::vector<MenuItem>* UiSession::menuItems(Window owner, int position) {
  WindowRecord* r = windows_->find(owner);
  if (!r || r->destroying || !r->softKeys || position < 0 || position > 1) return nullptr;
  std::optional<std::vector<MenuItem>>& menu = r->softKeys->keys[position].menu;
  return menu ? &*menu : nullptr;
}

void UiSession::closeMenu() {
  if (!menu_) return;
  menu_.reset();
  screenDirty_ = true;
}

void UiSession::dropStaleMenu() {
  if (menu_ &&
      (menu_->owner() != windows_->active() || !menuItems(menu_->owner(), menu_->position())))
    closeMenu();
}

bool UiSession::routeToMenu(const InputEvent& in) {
  dropStaleMenu();
  if (!menu_) return false;
  const std::vector<MenuItem>& items = *menuItems(menu_->owner(), menu_->position());
  MenuPopup::Result result;
  switch (in.kind) {
    case InputEvent::Kind::StylusDown:
      if (!displayOn_) return false;
      result = menu_->stylusDown(in.point, items);
      // A tap outside only closes the menu.
      if (result.outcome == MenuPopup::Outcome::Close) capture_ = Capture::Swallowed;
      break;
    case InputEvent::Kind::StylusMove:
      result = menu_->stylusMove(in.point, items);
      break;
    case InputEvent::Kind::StylusUp:
      result = menu_->stylusUp(in.point, items);
      break;
    case InputEvent::Kind::Key:
      if (in.key == kKeyPower || in.key == kKeyGuide) return false;
      // A pad's B closes the menu as the close button does.
      result = menu_->key(in.key == kKeyBack ? kKeyCloseButton : in.key, items);
      break;
    case InputEvent::Kind::Text:
      return true;
    default:
      return false;
  }
  screenDirty_ = true;
  if (result.outcome == MenuPopup::Outcome::Keep) return true;
  const Window owner = menu_->owner();
  closeMenu();
  if (result.outcome == MenuPopup::Outcome::Choose)
    windows_->send(owner, MsgCommand, packCommand(result.command), 0);
  return true;
}

}  // namespace qv::platform

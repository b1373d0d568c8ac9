// The device screen as shown: the active window's client picture between the
// navigation bar and the soft-key bar, or black while the display is off.

#include <ctime>

#include "platform/chrome/chrome_bars.h"
#include "platform/screen/ui_session.h"
#include "util/text.h"

namespace qv::platform {

namespace {

// Shown where no window covers the screen.
constexpr Colour kDesktop{255, 255, 255};

std::u16string clockText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return util::decimal(local.tm_hour, 2) + u":" + util::decimal(local.tm_min, 2);
}

}  // namespace

Rect UiSession::navigationBarRect() const {
  return {0, 0, composed_.width(), barHeightForWidth(composed_.width())};
}

Rect UiSession::softKeyBarRect() const {
  const int h = barHeightForWidth(composed_.width());
  return {0, composed_.height() - h, composed_.width(), composed_.height()};
}

void UiSession::compose() {
  if (!displayOn_) {
    composed_.fill(kBlack);
    return;
  }
  composed_.fill(kDesktop);
  dropStaleMenu();
  const WindowRecord* r = windows_->find(windows_->active());
  if (r) composed_.copyFrom(r->client, r->rect.left, r->rect.top);
  NavigationBarLook look;
  if (r) {
    look.caption = r->caption;
    look.done = r->doneButton;
  }
  look.clock = clockText();
  look.closePressed = closePressed_;
  drawNavigationBar(composed_, navigationBarRect(), look);
  const int shownPressed = menu_ ? menu_->position() : pressedSoftKey_;
  drawSoftKeyBar(composed_, softKeyBarRect(), r && r->softKeys ? &*r->softKeys : nullptr,
                 shownPressed);
  if (menu_) {
    if (const std::vector<MenuItem>* items = menuItems(menu_->owner(), menu_->position()))
      menu_->draw(composed_, *items);
  }
}

}  // namespace qv::platform

#include "app/main_menu.h"

#include "lists/menu_rows.h"
#include "skin/skin_model.h"

namespace qv::app {

// In MainMenuRow's order.
lists::ListModel makeMainMenu() {
  namespace icon = skin::icon;
  return lists::menuOf({
      {u"Media browser", icon::MediaBrowser, false},
      {u"Equalizer", icon::Equalizer, true},
      {u"Shuffle", icon::Shuffle, false},
      {u"Repeat", icon::Repeat, true},
      {u"Sleep mode", icon::SleepMode, true},
      {u"Settings", icon::Settings, false},
      {u"Skin selector", icon::SkinSelector, true},
      {u"About...", icon::About, true},
      {u"Blank screen", icon::BlankScreen, false},
      {u"Exit", icon::Exit, false},
  });
}

void setMenuCheck(lists::ListModel& menu, MainMenuRow row, bool checked) {
  const auto index = static_cast<int32_t>(row);
  if (menu.holds(index)) menu.items[static_cast<size_t>(index)].checked = checked;
}

}  // namespace qv::app

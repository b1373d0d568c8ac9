/*
 * Sets or clears the check mark on the menu row for an action, when that row exists.
 */
#include "app/main_menu.h"

namespace qv::app {

void setMenuCheck(lists::ListModel& menu, MainMenuAction action, bool checked) {
  const int32_t index = mainMenuRow(action);
  if (menu.holds(index)) menu.items[static_cast<size_t>(index)].checked = checked;
}

}  // namespace qv::app

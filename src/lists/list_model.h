#pragma once
// The rows of a list or menu, filled by an owner, and the notifications the
// list window and the menu panel send back to that owner.
//
// Thread: user-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/screen/window_system.h"

namespace qv::lists {

struct ListItem {
  int32_t icon = -1;  // IconTable index; owners also use it as the row's kind
  std::u16string text;
  bool checked = false;         // a check mark in the icon column
  bool solidSeparator = false;  // menu panel: the line under the row is solid, not dashed
  bool hasArrow = false;        // the sub-menu arrow at the right end of the row
  bool operator==(const ListItem&) const = default;
};

struct ListModel {
  std::vector<ListItem> items;
  int32_t selected = -1;  // highlighted row, -1 for none
  // Pixels by which the rows are shifted up (so never above 0); 0 shows the
  // first row at the top.
  int32_t scroll = 0;
  std::u16string title;    // the list window's title bar
  bool checkable = false;  // a tap in the icon column toggles the check mark

  int32_t count() const { return static_cast<int32_t>(items.size()); }
  bool holds(int32_t row) const { return row >= 0 && row < count(); }
};

enum class ListNotification : int32_t {
  ItemActivated = 0,  // a row was tapped or the action key pressed; the row is `selected`
  LeftSoftKey = 1,
  RightSoftKey = 2,
  ListDestroyed = 3,
  TitleTapped = 4,
  MenuEntryChosen = 5,  // a menu row was chosen; the row is the menu model's `selected`
};

// Called synchronously on the user-interface thread; it may change the model,
// send messages to the window or close the menu before it returns.
using ListOwnerCallback = std::function<void(platform::Window, ListNotification)>;

}  // namespace qv::lists

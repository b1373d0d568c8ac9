#pragma once
// The drop-down menu of a soft key. A button created with a menu
// (SoftKey::menu) opens it when pressed instead of sending its command; the
// menu shows above the bar on the button's side. Choosing an item closes the
// menu and sends MsgCommand with the item's command to the bar's window; a
// greyed item or a separator sends nothing. Stylus: tap an item; a tap
// outside closes the menu. Keys: up and down move the highlight, action
// chooses, left, right, the soft keys and Escape close it.
// User-interface thread only.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/screen/soft_key_bar.h"

namespace qv::platform {

// A handle naming a window's soft key; every call checks that the window and
// its button's menu still exist. Items are addressed by command, the first
// item with that command.
class SoftKeyMenu {
 public:
  SoftKeyMenu() = default;
  SoftKeyMenu(Window owner, int position) : owner_(owner), position_(position) {}

  bool valid() const;
  bool append(uint32_t command, std::u16string_view text);
  bool appendSeparator();
  bool remove(uint32_t command);
  bool check(uint32_t command, bool checked);
  bool grey(uint32_t command, bool greyed);
  std::vector<MenuItem> items() const;

 private:
  std::vector<MenuItem>* menu() const;
  Window owner_ = 0;
  int position_ = -1;
};

// The menu of owner's button whose command is buttonCommand; invalid when
// that button has no menu.
SoftKeyMenu softKeyMenu(Window owner, uint32_t buttonCommand);

bool softKeyMenuOpen();
// Where the open menu shows the item with command, in screen pixels; none
// when no menu is open or it has no such item in view.
std::optional<Rect> openMenuItemRect(uint32_t command);

}  // namespace qv::platform

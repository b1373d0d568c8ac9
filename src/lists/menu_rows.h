#pragma once
// Fixed menus written as tables of rows: the browser's and the editor's.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "lists/list_model.h"

namespace qv::lists {

struct MenuRow {
  std::u16string_view text;
  int32_t icon;
  bool solidLineBelow;  // closes a group
  bool arrow = false;   // leads to another menu
};

inline ListModel menuOf(std::initializer_list<MenuRow> rows) {
  ListModel menu;
  for (const MenuRow& row : rows)
    menu.items.push_back(
        {row.icon, std::u16string(row.text), false, row.solidLineBelow, row.arrow});
  return menu;
}

}  // namespace qv::lists

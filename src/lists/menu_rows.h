#pragma once
// A fixed menu is one table of rows, each with its text, icon, look and the
// action it stands for: the model the menu panel shows is made from the
// table, a chosen row's action is read from it, and the row numbers callers
// need are found in it, so nothing is kept in step with the table by hand.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lists/list_model.h"

namespace qv::lists {

template <typename Action>
struct MenuRow {
  std::u16string_view text;
  int32_t icon;
  bool solidLineBelow;  // closes a group
  bool arrow;           // leads to another menu
  Action action;
};

// The rows as a menu model: nothing checked or selected.
template <typename Action, size_t N>
ListModel menuOf(const MenuRow<Action> (&rows)[N]) {
  ListModel menu;
  for (const MenuRow<Action>& row : rows)
    menu.items.push_back(
        {row.icon, std::u16string(row.text), false, row.solidLineBelow, row.arrow});
  return menu;
}

// What the row at index stands for; none outside the table.
template <typename Action, size_t N>
constexpr std::optional<Action> actionAt(const MenuRow<Action> (&rows)[N], int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= N) return std::nullopt;
  return rows[index].action;
}

// The number of the row that stands for action; -1 when none does.
template <typename Action, size_t N>
constexpr int32_t rowOf(const MenuRow<Action> (&rows)[N], Action action) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].action == action) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace qv::lists

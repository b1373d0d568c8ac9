#include "lists/editor_menus.h"

#include <initializer_list>
#include <string_view>

#include "skin/skin_model.h"

namespace qv::lists {

namespace {

struct RowSpec {
  std::u16string_view text;
  int32_t icon;
  bool solidLineBelow;  // closes a group
};

ListModel menuOf(std::initializer_list<RowSpec> rows) {
  ListModel menu;
  for (const RowSpec& row : rows)
    menu.items.push_back({row.icon, std::u16string(row.text), false, row.solidLineBelow, false});
  return menu;
}

}  // namespace

namespace icon = skin::icon;

ListModel makeEntryMenu() {
  return menuOf({
      {u"Play selected item", icon::PlaySelected, false},
      {u"Set selected item as next", icon::AddAsNext, true},
      {u"Delete selected item", icon::DeleteSelected, true},
      {u"Select all", icon::SelectAll, false},
      {u"Select none", icon::SelectNone, false},
      {u"Invert selection", icon::InvertSelection, true},
      {u"Move to", icon::MoveTo, true},
      {u"Close menu", icon::CloseMenu, false},
  });
}

ListModel makeEditorOptionsMenu() {
  return menuOf({
      {u"Delete checked items", icon::DeleteChecked, false},
      {u"Clear playlist", icon::ClearPlaylist, true},
      {u"Close menu", icon::CloseMenu, false},
  });
}

ListModel makeMoveMenu() {
  return menuOf({
      {u"Before this item", icon::MoveBefore, false},
      {u"After this item", icon::MoveAfter, false},
      {u"Swap with this item", icon::Swap, true},
      {u"Cancel move", icon::CancelMove, false},
      {u"Close menu", icon::CloseMenu, false},
  });
}

}  // namespace qv::lists

/*
 * Builds the list models of the playlist editor's three menus: the entry menu, the Options menu
 * and the move menu, each by handing menuOf rows of text, icon and a flag. The rows repeat, in the
 * same order, the tables in editor_menus.h that the row-number constants are computed from, so a
 * chosen row maps to the right action only while both lists match.
 */
#include "lists/editor_menus.h"

#include "lists/menu_rows.h"
#include "skin/skin_model.h"

namespace qv::lists {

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
      {u"Save playlist as M3U8...", icon::PlainEntry, true},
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

/*
 * Builds the list models of the browser's four menus by handing menuOf a table of rows, each a
 * text, an icon and two boolean fields. The rows repeat those of the MenuRow tables in
 * browser_menus.h in the same order, so the row numbers found there hold for these models only
 * while both lists keep that order.
 */
#include "lists/browser_menus.h"

#include "lists/menu_rows.h"
#include "skin/skin_model.h"

namespace qv::lists {

namespace icon = skin::icon;

ListModel makeSongMenu() {
  return menuOf({
      {u"Add song to playlist", icon::AddSong, false, true},
      {u"Add folder to playlist", icon::AddFolder, false, true},
      {u"Add selection to playlist", icon::AddSelection, true, true},
      {u"Select all", icon::SelectAll, false, false},
      {u"Select none", icon::SelectNone, false, false},
      {u"Invert selection", icon::InvertSelection, true, false},
      {u"Close menu", icon::CloseMenu, false, false},
  });
}

// Four rows, kept in kPlayModeMenu's order so the play_mode_menu constants pick the same rows
// here.
ListModel makePlayModeMenu() {
  return menuOf({
      {u"Play selected song", icon::PlaySelected, false, false},
      {u"Add as next song", icon::AddAsNext, false, false},
      {u"Continue current song", icon::ContinueCurrent, true, false},
      {u"Back to previous menu", icon::BackToPreviousMenu, false, true},
  });
}

ListModel makeSubfolderMenu() {
  return menuOf({
      {u"Don't add subfolders", icon::NoSubfolders, false, true},
      {u"Add subfolders", icon::WithSubfolders, true, true},
      {u"Back to previous menu", icon::BackToPreviousMenu, false, true},
  });
}

ListModel makeFolderOptionsMenu() {
  return menuOf({
      {u"Add subfolders to playlist", icon::WithSubfolders, false, false},
      {u"Add selection to playlist", icon::AddSelection, true, false},
      {u"Select all", icon::SelectAll, false, false},
      {u"Select none", icon::SelectNone, false, false},
      {u"Invert selection", icon::InvertSelection, true, false},
      {u"Close menu", icon::CloseMenu, false, false},
  });
}

}  // namespace qv::lists

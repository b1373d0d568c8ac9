/*
 * Pairs each browser menu with an enum: every MenuRow carries a row's text, icon, two boolean
 * fields and its action, and rowOf, evaluated while compiling, turns an action into its row's
 * place so callers holding a row number can compare it with named constants. The tables list their
 * actions in the enums' order, and reordering a table moves its row constants without touching the
 * enum; the list models built in browser_menus.cpp keep their own copy of the rows.
 */
#pragma once
// The menus the media browser opens in the menu panel: each a table of rows
// with the action each row stands for (menu_rows.h), and the row numbers
// found in the tables.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "lists/list_model.h"
#include "lists/menu_rows.h"
#include "skin/skin_model.h"

namespace qv::lists {

// A song row was activated: what to add.
enum class SongAction {
  AddSong,
  AddFolder,
  AddSelection,
  SelectAll,
  SelectNone,
  InvertSelection,
  Close
};
// Inserting or moving a row here shifts the song_menu constants with it, since they are found by
// action rather than fixed; the enum need not change.
inline constexpr MenuRow<SongAction> kSongMenu[] = {
    {u"Add song to playlist", skin::icon::AddSong, false, true, SongAction::AddSong},
    {u"Add folder to playlist", skin::icon::AddFolder, false, true, SongAction::AddFolder},
    {u"Add selection to playlist", skin::icon::AddSelection, true, true, SongAction::AddSelection},
    {u"Select all", skin::icon::SelectAll, false, false, SongAction::SelectAll},
    {u"Select none", skin::icon::SelectNone, false, false, SongAction::SelectNone},
    {u"Invert selection", skin::icon::InvertSelection, true, false, SongAction::InvertSelection},
    {u"Close menu", skin::icon::CloseMenu, false, false, SongAction::Close},
};

// How to play what was added.
enum class PlayModeAction { PlaySelected, AddAsNext, ContinueCurrent, Back };
// Each PlayModeAction value has exactly one row, so each play_mode_menu constant names a single
// row.
inline constexpr MenuRow<PlayModeAction> kPlayModeMenu[] = {
    {u"Play selected song", skin::icon::PlaySelected, false, false, PlayModeAction::PlaySelected},
    {u"Add as next song", skin::icon::AddAsNext, false, false, PlayModeAction::AddAsNext},
    {u"Continue current song", skin::icon::ContinueCurrent, true, false,
     PlayModeAction::ContinueCurrent},
    {u"Back to previous menu", skin::icon::BackToPreviousMenu, false, true, PlayModeAction::Back},
};

// Whether a folder comes with its subfolders.
enum class SubfolderAction { NoSubfolders, WithSubfolders, Back };
// Every row here, Back included, has the fourth field true; each SubfolderAction value has one
// row.
inline constexpr MenuRow<SubfolderAction> kSubfolderMenu[] = {
    {u"Don't add subfolders", skin::icon::NoSubfolders, false, true, SubfolderAction::NoSubfolders},
    {u"Add subfolders", skin::icon::WithSubfolders, true, true, SubfolderAction::WithSubfolders},
    {u"Back to previous menu", skin::icon::BackToPreviousMenu, false, true, SubfolderAction::Back},
};

// The folder-options row of a folder without songs was activated.
enum class FolderOptionsAction {
  AddSubfolders,
  AddSelection,
  SelectAll,
  SelectNone,
  InvertSelection,
  Close
};
// AddSelection is the third row of kSongMenu but the second here, so song_menu::AddSelection and
// folder_options_menu::AddSelection need not be equal; each menu's constants go only with its own
// table.
inline constexpr MenuRow<FolderOptionsAction> kFolderOptionsMenu[] = {
    {u"Add subfolders to playlist", skin::icon::WithSubfolders, false, false,
     FolderOptionsAction::AddSubfolders},
    {u"Add selection to playlist", skin::icon::AddSelection, true, false,
     FolderOptionsAction::AddSelection},
    {u"Select all", skin::icon::SelectAll, false, false, FolderOptionsAction::SelectAll},
    {u"Select none", skin::icon::SelectNone, false, false, FolderOptionsAction::SelectNone},
    {u"Invert selection", skin::icon::InvertSelection, true, false,
     FolderOptionsAction::InvertSelection},
    {u"Close menu", skin::icon::CloseMenu, false, false, FolderOptionsAction::Close},
};

// Row numbers, for callers that choose rows by their place.
namespace song_menu {
// Being constexpr, these are fixed when compiled, and each is found in its own table by action, so
// callers compare a row number against them rather than against literal places.
inline constexpr int32_t AddSong = rowOf(kSongMenu, SongAction::AddSong);
inline constexpr int32_t AddFolder = rowOf(kSongMenu, SongAction::AddFolder);
inline constexpr int32_t AddSelection = rowOf(kSongMenu, SongAction::AddSelection);
inline constexpr int32_t SelectAll = rowOf(kSongMenu, SongAction::SelectAll);
inline constexpr int32_t SelectNone = rowOf(kSongMenu, SongAction::SelectNone);
inline constexpr int32_t InvertSelection = rowOf(kSongMenu, SongAction::InvertSelection);
inline constexpr int32_t Close = rowOf(kSongMenu, SongAction::Close);
}  // namespace song_menu

namespace play_mode_menu {
// Same pattern for the play-mode menu; Back here and subfolder_menu::Back are separate constants
// from separate tables.
inline constexpr int32_t PlaySelected = rowOf(kPlayModeMenu, PlayModeAction::PlaySelected);
inline constexpr int32_t AddAsNext = rowOf(kPlayModeMenu, PlayModeAction::AddAsNext);
inline constexpr int32_t ContinueCurrent = rowOf(kPlayModeMenu, PlayModeAction::ContinueCurrent);
inline constexpr int32_t Back = rowOf(kPlayModeMenu, PlayModeAction::Back);
}  // namespace play_mode_menu

namespace subfolder_menu {
inline constexpr int32_t NoSubfolders = rowOf(kSubfolderMenu, SubfolderAction::NoSubfolders);
inline constexpr int32_t WithSubfolders = rowOf(kSubfolderMenu, SubfolderAction::WithSubfolders);
inline constexpr int32_t Back = rowOf(kSubfolderMenu, SubfolderAction::Back);
}  // namespace subfolder_menu

namespace folder_options_menu {
// The folder-options constants look in kFolderOptionsMenu even where an action shares a name with
// a song-menu one.
inline constexpr int32_t AddSubfolders =
    rowOf(kFolderOptionsMenu, FolderOptionsAction::AddSubfolders);
inline constexpr int32_t AddSelection =
    rowOf(kFolderOptionsMenu, FolderOptionsAction::AddSelection);
inline constexpr int32_t SelectAll = rowOf(kFolderOptionsMenu, FolderOptionsAction::SelectAll);
inline constexpr int32_t SelectNone = rowOf(kFolderOptionsMenu, FolderOptionsAction::SelectNone);
inline constexpr int32_t InvertSelection =
    rowOf(kFolderOptionsMenu, FolderOptionsAction::InvertSelection);
// Close is the last row of this table, as it is of kSongMenu.
inline constexpr int32_t Close = rowOf(kFolderOptionsMenu, FolderOptionsAction::Close);
}  // namespace folder_options_menu

}  // namespace qv::lists

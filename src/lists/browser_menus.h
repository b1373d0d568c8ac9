#pragma once
// The menus the media browser opens in the menu panel, and the numbers of
// their rows.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "lists/list_model.h"

namespace qv::lists {

namespace song_menu {
inline constexpr int32_t AddSong = 0;
inline constexpr int32_t AddFolder = 1;
inline constexpr int32_t AddSelection = 2;
inline constexpr int32_t SelectAll = 3;
inline constexpr int32_t SelectNone = 4;
inline constexpr int32_t InvertSelection = 5;
inline constexpr int32_t Close = 6;
}  // namespace song_menu

namespace play_mode_menu {
inline constexpr int32_t PlaySelected = 0;
inline constexpr int32_t AddAsNext = 1;
inline constexpr int32_t ContinueCurrent = 2;
inline constexpr int32_t Back = 3;
}  // namespace play_mode_menu

namespace subfolder_menu {
inline constexpr int32_t NoSubfolders = 0;
inline constexpr int32_t WithSubfolders = 1;
inline constexpr int32_t Back = 2;
}  // namespace subfolder_menu

namespace folder_options_menu {
inline constexpr int32_t AddSubfolders = 0;
inline constexpr int32_t AddSelection = 1;
inline constexpr int32_t SelectAll = 2;
inline constexpr int32_t SelectNone = 3;
inline constexpr int32_t InvertSelection = 4;
inline constexpr int32_t Close = 5;
}  // namespace folder_options_menu

// A song row was activated: what to add.
ListModel makeSongMenu();
// How to play what was added.
ListModel makePlayModeMenu();
// Whether a folder comes with its subfolders.
ListModel makeSubfolderMenu();
// The folder-options row of a folder without songs was activated.
ListModel makeFolderOptionsMenu();

}  // namespace qv::lists

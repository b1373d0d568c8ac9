#pragma once
// The menus the playlist editor opens in the menu panel, and the numbers of
// their rows.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "lists/list_model.h"

namespace qv::lists {

namespace entry_menu {
inline constexpr int32_t Play = 0;
inline constexpr int32_t SetAsNext = 1;
inline constexpr int32_t Delete = 2;
inline constexpr int32_t SelectAll = 3;
inline constexpr int32_t SelectNone = 4;
inline constexpr int32_t InvertSelection = 5;
inline constexpr int32_t MoveTo = 6;
inline constexpr int32_t Close = 7;
}  // namespace entry_menu

namespace editor_options_menu {
inline constexpr int32_t DeleteChecked = 0;
inline constexpr int32_t Clear = 1;
inline constexpr int32_t SaveAsM3u8 = 2;
inline constexpr int32_t Close = 3;
}  // namespace editor_options_menu

namespace move_menu {
inline constexpr int32_t Before = 0;
inline constexpr int32_t After = 1;
inline constexpr int32_t Swap = 2;
inline constexpr int32_t Cancel = 3;
inline constexpr int32_t Close = 4;
}  // namespace move_menu

// An entry of the playlist was activated.
ListModel makeEntryMenu();
// The left soft key ("Options") of the editor.
ListModel makeEditorOptionsMenu();
// An entry was activated while a move is pending: where the moved entry goes.
ListModel makeMoveMenu();

}  // namespace qv::lists

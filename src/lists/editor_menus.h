#pragma once
// The menus the playlist editor opens in the menu panel: each a table of rows
// with the action each row stands for (menu_rows.h), and the row numbers
// found in the tables.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "lists/list_model.h"
#include "lists/menu_rows.h"
#include "skin/skin_model.h"

namespace qv::lists {

// An entry of the playlist was activated.
enum class EntryAction {
  Play,
  SetAsNext,
  Delete,
  SelectAll,
  SelectNone,
  InvertSelection,
  MoveTo,
  Close
};
inline constexpr MenuRow<EntryAction> kEntryMenu[] = {
    {u"Play selected item", skin::icon::PlaySelected, false, false, EntryAction::Play},
    {u"Set selected item as next", skin::icon::AddAsNext, true, false, EntryAction::SetAsNext},
    {u"Delete selected item", skin::icon::DeleteSelected, true, false, EntryAction::Delete},
    {u"Select all", skin::icon::SelectAll, false, false, EntryAction::SelectAll},
    {u"Select none", skin::icon::SelectNone, false, false, EntryAction::SelectNone},
    {u"Invert selection", skin::icon::InvertSelection, true, false, EntryAction::InvertSelection},
    {u"Move to", skin::icon::MoveTo, true, false, EntryAction::MoveTo},
    {u"Close menu", skin::icon::CloseMenu, false, false, EntryAction::Close},
};

// The left soft key ("Options") of the editor.
enum class EditorOptionsAction { DeleteChecked, Clear, SaveAsM3u8, Close };
inline constexpr MenuRow<EditorOptionsAction> kEditorOptionsMenu[] = {
    {u"Delete checked items", skin::icon::DeleteChecked, false, false,
     EditorOptionsAction::DeleteChecked},
    {u"Clear playlist", skin::icon::ClearPlaylist, true, false, EditorOptionsAction::Clear},
    {u"Save playlist as M3U8...", skin::icon::PlainEntry, true, false,
     EditorOptionsAction::SaveAsM3u8},
    {u"Close menu", skin::icon::CloseMenu, false, false, EditorOptionsAction::Close},
};

// An entry was activated while a move is pending: where the moved entry goes.
enum class MoveAction { Before, After, Swap, Cancel, Close };
inline constexpr MenuRow<MoveAction> kMoveMenu[] = {
    {u"Before this item", skin::icon::MoveBefore, false, false, MoveAction::Before},
    {u"After this item", skin::icon::MoveAfter, false, false, MoveAction::After},
    {u"Swap with this item", skin::icon::Swap, true, false, MoveAction::Swap},
    {u"Cancel move", skin::icon::CancelMove, false, false, MoveAction::Cancel},
    {u"Close menu", skin::icon::CloseMenu, false, false, MoveAction::Close},
};

// Row numbers, for callers that choose rows by their place.
namespace entry_menu {
inline constexpr int32_t Play = rowOf(kEntryMenu, EntryAction::Play);
inline constexpr int32_t SetAsNext = rowOf(kEntryMenu, EntryAction::SetAsNext);
inline constexpr int32_t Delete = rowOf(kEntryMenu, EntryAction::Delete);
inline constexpr int32_t SelectAll = rowOf(kEntryMenu, EntryAction::SelectAll);
inline constexpr int32_t SelectNone = rowOf(kEntryMenu, EntryAction::SelectNone);
inline constexpr int32_t InvertSelection = rowOf(kEntryMenu, EntryAction::InvertSelection);
inline constexpr int32_t MoveTo = rowOf(kEntryMenu, EntryAction::MoveTo);
inline constexpr int32_t Close = rowOf(kEntryMenu, EntryAction::Close);
}  // namespace entry_menu

namespace editor_options_menu {
inline constexpr int32_t DeleteChecked =
    rowOf(kEditorOptionsMenu, EditorOptionsAction::DeleteChecked);
inline constexpr int32_t Clear = rowOf(kEditorOptionsMenu, EditorOptionsAction::Clear);
inline constexpr int32_t SaveAsM3u8 = rowOf(kEditorOptionsMenu, EditorOptionsAction::SaveAsM3u8);
inline constexpr int32_t Close = rowOf(kEditorOptionsMenu, EditorOptionsAction::Close);
}  // namespace editor_options_menu

namespace move_menu {
inline constexpr int32_t Before = rowOf(kMoveMenu, MoveAction::Before);
inline constexpr int32_t After = rowOf(kMoveMenu, MoveAction::After);
inline constexpr int32_t Swap = rowOf(kMoveMenu, MoveAction::Swap);
inline constexpr int32_t Cancel = rowOf(kMoveMenu, MoveAction::Cancel);
inline constexpr int32_t Close = rowOf(kMoveMenu, MoveAction::Close);
}  // namespace move_menu

}  // namespace qv::lists

/*
 * Builds the editor's rows from the host's playlist and carries out the entry, options and move
 * menus over them. Each change to the order or the set of entries is made on a copy of the host's
 * entries and handed to replace. replace has the host install the copy with recomputed current and
 * playing indexes, then rebuilds the rows. A move takes two steps: MoveTo stores moveSource, the
 * next activation opens the move menu, and its choice places the source relative to the selected
 * row. Check marks live only in the rows, so each rebuild clears them.
 */
#include "lists/playlist_editor.h"

#include <algorithm>
#include <utility>

#include "lists/editor_menus.h"
#include "lists/list_window.h"
#include "lists/media_browser.h"
#include "lists/playlist_saving.h"
#include "util/path.h"
#include "util/text.h"

namespace qv::lists {

std::vector<ListItem> editorRows(const std::vector<std::u16string>& entries, int32_t current,
                                 int32_t playingIndex, bool playing) {
  std::vector<ListItem> rows;
  rows.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto row = static_cast<int32_t>(i);
    // The Playing icon wins over Current on the same row, and only while the Player state is
    // Playing; a playing entry that is paused shows as Current or Plain.
    int32_t icon = editor_row::Plain;
    if (playing && row == playingIndex)
      icon = editor_row::Playing;
    else if (row == current)
      icon = editor_row::Current;
    // Entries may be as long as the file allows; the playlist keeps them whole.
    rows.push_back({icon, util::shortened(util::fileNameOfPath(entries[i])), false, false, false});
  }
  return rows;
}

// Moving from 4 to before 1 takes the entry to 1 and shifts 1..3 to 2..4; moving from 1 to before
// 4 lands it at 3 and shifts 2..3 down to 1..2; -1 stays -1.
int32_t indexAfterMove(int32_t index, int32_t from, int32_t insertBefore) {
  if (index < 0) return index;  // no entry
  if (index == from) return insertBefore > from ? insertBefore - 1 : insertBefore;
  if (insertBefore < from && index >= insertBefore && index < from) return index + 1;
  if (insertBefore > from && index > from && index < insertBefore) return index - 1;
  return index;
}

void PlaylistEditor::makeMenus() {
  state_.entryMenu = menuOf(kEntryMenu);
  state_.optionsMenu = menuOf(kEditorOptionsMenu);
  state_.moveMenu = menuOf(kMoveMenu);
}

void PlaylistEditor::rebuildModel() {
  ListModel& model = state_.rows;
  model.title = u"Playlist";
  model.checkable = true;
  model.items = editorRows(host_.playlistEntries(), host_.currentEntry(), host_.playingEntry(),
                           host_.playerState() == engine::PlayerState::Playing);
  // A selection past the shortened list is dropped and the view scrolled to the top; a selection
  // still in range is kept even if it now names another entry.
  if (model.selected >= model.count()) {
    model.selected = -1;
    model.scroll = 0;
  }
}

void PlaylistEditor::entryActivated() {
  if (!state_.rows.holds(state_.rows.selected)) return;
  // While a move is pending, activating a row picks the move target instead of opening the entry
  // menu.
  const bool moving = state_.moveSource != -1;
  state_.menu = moving ? EditorMenu::Move : EditorMenu::Entry;
  openListMenu(browser_.window, moving ? state_.moveMenu : state_.entryMenu);
}

void PlaylistEditor::optionsKey() {
  state_.menu = EditorMenu::Options;
  openListMenu(browser_.window, state_.optionsMenu);
}

ListModel& PlaylistEditor::shownMenu() {
  switch (state_.menu) {
    case EditorMenu::Entry:
      return state_.entryMenu;
    case EditorMenu::Options:
      return state_.optionsMenu;
    case EditorMenu::Move:
      return state_.moveMenu;
  }
  return state_.entryMenu;
}

void PlaylistEditor::menuChosen(int32_t row) {
  // A tap outside the rows leaves the menu open and changes nothing.
  if (row < 0) return;
  switch (state_.menu) {
    case EditorMenu::Entry:
      return entryMenuChosen(row);
    case EditorMenu::Options:
      return optionsMenuChosen(row);
    case EditorMenu::Move:
      return moveMenuChosen(row);
  }
}

void PlaylistEditor::closeMenu() {
  closeListMenu(browser_.window);
}

// ---- EntryMenu ----

void PlaylistEditor::entryMenuChosen(int32_t row) {
  const int32_t e = state_.rows.selected;
  // The rows may have been rebuilt under the open menu; an entry that is gone
  // takes no action.
  const bool entry = state_.rows.holds(e);
  // A row outside the table also leaves the menu open.
  const std::optional<EntryAction> action = actionAt(kEntryMenu, row);
  if (!action) return;
  switch (*action) {
    case EntryAction::Play:
      if (entry) playSelected(e);
      break;
    case EntryAction::SetAsNext:
      if (entry) setAsNext(e);
      break;
    case EntryAction::Delete:
      // deleteEntry closes the menu itself and shows the selection, so it returns here instead of
      // falling through to closeMenu.
      if (entry) return deleteEntry(e);
      break;
    case EntryAction::SelectAll:
      setAllChecks(true);
      break;
    case EntryAction::SelectNone:
      setAllChecks(false);
      break;
    case EntryAction::InvertSelection:
      flipAllChecks();
      break;
    case EntryAction::MoveTo:
      if (entry) state_.moveSource = e;
      break;
    case EntryAction::Close:
      break;
  }
  closeMenu();
}

void PlaylistEditor::playSelected(int32_t e) {
  // When the current entry is the playing one it follows the new choice, so playback continues
  // after it; a different entry already queued as next stays.
  if (host_.playingEntry() == host_.currentEntry()) host_.setCurrentEntry(e);
  host_.playPlaylistEntry(e);
  // Marked at once, before the Player reports playing; an entry that could not
  // be opened has been dropped and the rows rebuilt meanwhile.
  const int32_t playing = host_.playingEntry();
  for (ListItem& item : state_.rows.items)
    if (item.icon == editor_row::Playing) item.icon = editor_row::Plain;
  if (state_.rows.holds(playing))
    state_.rows.items[static_cast<size_t>(playing)].icon = editor_row::Playing;
}

void PlaylistEditor::setAsNext(int32_t e) {
  host_.setCurrentEntry(e);
  for (ListItem& item : state_.rows.items)
    if (item.icon == editor_row::Current) item.icon = editor_row::Plain;
  ListItem& row = state_.rows.items[static_cast<size_t>(e)];
  if (row.icon == editor_row::Plain)
    row.icon = editor_row::Current;  // a playing row keeps its icon
}

void PlaylistEditor::deleteEntry(int32_t e) {
  if (host_.playingEntry() == e) host_.stopForRemoval();
  std::vector<std::u16string> entries = host_.playlistEntries();
  // An index past the host's entries only closes the menu.
  if (e >= static_cast<int32_t>(entries.size())) return closeMenu();
  entries.erase(entries.begin() + e);
  int32_t p = host_.playingEntry();
  int32_t c = host_.currentEntry();
  // With 5 entries, deleting 2 turns playing 4 into 3; a current of 2 stays 2 and now names the
  // entry that followed.
  if (e < p) --p;
  if (e < c) --c;
  // Deleting the current last entry, 4 of 5, leaves c at 4 of 4, which wraps to 0.
  if (c >= static_cast<int32_t>(entries.size())) c = 0;  // the last entry, or the only one
  replace(std::move(entries), c, p);
  closeMenu();
  showListSelection(browser_.window);
}

// ---- EditorOptionsMenu ----

void PlaylistEditor::optionsMenuChosen(int32_t row) {
  const std::optional<EditorOptionsAction> action = actionAt(kEditorOptionsMenu, row);
  if (!action) return;
  switch (*action) {
    case EditorOptionsAction::DeleteChecked:
      deleteChecked();
      break;
    case EditorOptionsAction::Clear:
      clearPlaylist();
      break;
    case EditorOptionsAction::SaveAsM3u8:
      // The name dialog is modal: the menu goes first.
      closeMenu();
      // A saved file lands in the browser's folder, so the browser reads that folder again when
      // its view returns; the return skips a second closeMenu.
      if (savePlaylistAsM3u8(host_, host_.playlistEntries(), browser_.currentFolder))
        browser_.folderChanged = true;
      return;
    case EditorOptionsAction::Close:
      break;
  }
  closeMenu();
}

void PlaylistEditor::deleteChecked() {
  std::vector<std::u16string> old = host_.playlistEntries();
  const std::vector<ListItem>& rows = state_.rows.items;
  const int32_t oldCurrent = host_.currentEntry();
  int32_t p = host_.playingEntry();
  // A checked current entry hands the current role to the first kept entry. With A B C D, B and C
  // checked, current 2 and playing 3, A D are kept with current 0 and playing 1.
  int32_t c = 0;
  std::vector<std::u16string> kept;
  for (size_t j = 0; j < old.size(); ++j) {
    const auto index = static_cast<int32_t>(j);
    // Rows and entries agree unless the playlist changed under the menu; an
    // entry without a row stays.
    const bool checked = j < rows.size() && rows[j].checked;
    if (checked) {
      if (index == p) {
        host_.stopForRemoval();
        // Set to -1 so that no later index matches it.
        p = -1;
      }
      continue;
    }
    const auto i = static_cast<int32_t>(kept.size());
    if (index == oldCurrent) c = i;
    if (index == p) p = i;
    kept.push_back(std::move(old[j]));
  }
  replace(std::move(kept), c, p);
}

void PlaylistEditor::clearPlaylist() {
  host_.stopForRemoval();
  // The playing entry is stopped first, then the host installs an empty list with current 0 and
  // playing -1.
  replace({}, 0, -1);
}

// ---- MoveMenu ----

void PlaylistEditor::moveMenuChosen(int32_t row) {
  const int32_t t = state_.rows.selected;
  const int32_t count = static_cast<int32_t>(host_.playlistEntries().size());
  // A playlist changed under the pending move (an unplayable entry dropped)
  // may no longer hold either entry: the move ends.
  const bool valid = state_.moveSource >= 0 && state_.moveSource < count && t >= 0 && t < count;
  const std::optional<MoveAction> action = actionAt(kMoveMenu, row);
  if (!action) return;
  switch (*action) {
    case MoveAction::Before:
    case MoveAction::After:
    case MoveAction::Swap:
      if (valid) {
        if (*action == MoveAction::Swap)
          swapWith(t);
        else
          moveTo(*action == MoveAction::Before ? t : t + 1);
      }
      state_.moveSource = -1;
      break;
    case MoveAction::Cancel:
      state_.moveSource = -1;
      break;
    case MoveAction::Close:
      break;  // the move stays pending
  }
  closeMenu();
}

void PlaylistEditor::moveTo(int32_t insertBefore) {
  const int32_t m = state_.moveSource;
  // Inserting before itself leaves the order as it is; only the rows are rebuilt, which clears the
  // check marks.
  if (insertBefore == m) return rebuildModel();
  std::vector<std::u16string> entries = host_.playlistEntries();
  const auto first = entries.begin();
  if (insertBefore < m)
    std::rotate(first + insertBefore, first + m, first + m + 1);
  else
    std::rotate(first + m, first + m + 1, first + insertBefore);
  replace(std::move(entries), indexAfterMove(host_.currentEntry(), m, insertBefore),
          indexAfterMove(host_.playingEntry(), m, insertBefore));
}

void PlaylistEditor::swapWith(int32_t t) {
  const int32_t m = state_.moveSource;
  std::vector<std::u16string> entries = host_.playlistEntries();
  std::swap(entries[static_cast<size_t>(m)], entries[static_cast<size_t>(t)]);
  // Current and playing follow their entries: an index on either swapped row takes the other's
  // number.
  const auto swapped = [m, t](int32_t index) {
    if (index == m) return t;
    if (index == t) return m;
    return index;
  };
  replace(std::move(entries), swapped(host_.currentEntry()), swapped(host_.playingEntry()));
}

void PlaylistEditor::replace(std::vector<std::u16string> entries, int32_t current,
                             int32_t playing) {
  // The host goes first because rebuildModel reads its entries and indexes.
  host_.replacePlaylist(std::move(entries), current, playing);
  rebuildModel();
}

void PlaylistEditor::setAllChecks(bool checked) {
  for (ListItem& item : state_.rows.items) item.checked = checked;
}

void PlaylistEditor::flipAllChecks() {
  for (ListItem& item : state_.rows.items) item.checked = !item.checked;
}

}  // namespace qv::lists

#pragma once
// The playlist editor: the second view of the browser's list window. It lists
// the playlist's entries by file name, marks the playing entry and the
// current one with icons, and plays, queues, deletes, moves, checks or
// clears entries through three menus in the menu panel. The current entry
// and the playing one keep naming the same songs while entries are removed or
// moved; moving never starts or stops playback.
//
// Thread: user-interface thread only; the playlist changes between the
// Player's notifications, which arrive as messages on the same thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lists/list_model.h"

namespace qv::lists {

class BrowserHost;
struct BrowserState;

// Which of the editor's menus the panel shows.
enum class EditorMenu : int32_t {
  Entry,    // EntryMenu
  Options,  // EditorOptionsMenu
  Move,     // MoveMenu
};

// What the editor keeps of its own while the browser's window shows it or not.
struct EditorState {
  ListModel rows;  // of the playlist
  EditorMenu menu = EditorMenu::Entry;
  // The playlist entry chosen with "Move to", -1 when no move is pending.
  int32_t moveSource = -1;
  ListModel entryMenu, optionsMenu, moveMenu;
};

// Row icons of the editor model.
namespace editor_row {
inline constexpr int32_t Plain = 26;
inline constexpr int32_t Playing = 27;  // the Player plays this entry
inline constexpr int32_t Current = 28;  // the playlist's current entry
}  // namespace editor_row

// The editor's rows for a playlist: each entry's file name, unchecked, with
// its icon. playing is whether the Player reports playing.
std::vector<ListItem> editorRows(const std::vector<std::u16string>& entries, int32_t current,
                                 int32_t playingIndex, bool playing);

// Where an index lands when the entry at from is taken out and put back so
// that it ends just before the entry that was at insertBefore (from itself
// lands at its new place; the entries between shift by one).
int32_t indexAfterMove(int32_t index, int32_t from, int32_t insertBefore);

class PlaylistEditor {
 public:
  // host and browser outlive the editor (the media browser owns all three).
  // The browser's state gives the window the editor shows in and the folder
  // a saved playlist goes to; the editor marks that folder changed.
  PlaylistEditor(BrowserHost& host, BrowserState& browser) : host_(host), browser_(browser) {}
  PlaylistEditor(const PlaylistEditor&) = delete;
  PlaylistEditor& operator=(const PlaylistEditor&) = delete;

  const EditorState& state() const { return state_; }
  // The rows the window shows in the editor view.
  ListModel& rows() { return state_.rows; }
  void cancelMove() { state_.moveSource = -1; }

  // Builds the three menus (once, at start-up).
  void makeMenus();
  // Rows from the playlist as it is now; the check marks are cleared, the
  // selection kept unless it lies beyond the rows.
  void rebuildModel();

  // The list window's notifications in the editor view.
  void entryActivated();
  void optionsKey();
  // A row of the editor's shown menu was chosen (-1 for none).
  void menuChosen(int32_t row);
  // The menu model the editor shows.
  ListModel& shownMenu();

 private:
  void entryMenuChosen(int32_t row);
  void optionsMenuChosen(int32_t row);
  void moveMenuChosen(int32_t row);
  void playSelected(int32_t e);
  void setAsNext(int32_t e);
  void deleteEntry(int32_t e);
  void deleteChecked();
  void clearPlaylist();
  void moveTo(int32_t insertBefore);
  void swapWith(int32_t t);
  // Hands the edited playlist to the host and shows it.
  void replace(std::vector<std::u16string> entries, int32_t current, int32_t playing);
  void setAllChecks(bool checked);
  void flipAllChecks();
  void closeMenu();

  BrowserHost& host_;
  BrowserState& browser_;
  EditorState state_;
};

}  // namespace qv::lists

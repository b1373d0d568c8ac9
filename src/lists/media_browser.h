#pragma once
// The media browser: walks the device's folders in the list window and puts
// songs into the playlist through a chain of menus in the menu panel. It shares
// one list window and one owner callback with the playlist editor, which keeps
// a state of its own; the right soft key switches between the two views.
//
// Thread: user-interface thread only; the playlist is changed only inside the
// list window's callbacks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/player_types.h"
#include "lists/list_model.h"
#include "lists/playlist_editor.h"
#include "platform/screen/window_system.h"

namespace qv::lists {

// What the browser asks of the playlist and the main window. The main window
// implements it; tests record the calls.
class BrowserHost {
 public:
  virtual ~BrowserHost() = default;
  // Reads playlist.qpl (once, at start-up).
  virtual void loadPlaylist() = 0;
  virtual int32_t entryCount() const = 0;
  // Appends at the end, keeping the current and the playing entry; false (and
  // nothing added) when the playlist is full.
  virtual bool appendToPlaylist(std::u16string path) = 0;
  // Makes index the playing entry and starts it.
  virtual void playPlaylistEntry(int32_t index) = 0;
  // Makes index the current entry, the one played when the playing song ends,
  // and refreshes the title texts and the indicator Playing.
  virtual void setCurrentEntry(int32_t index) = 0;
  // After the window has gone: the indicators AtFirst, AtLast and Playing, the
  // title texts and the album art of the main window.
  virtual void refreshMainWindow() = 0;

  // What the playlist editor reads: the entries in play order, the current
  // entry and the entry loaded in the Player (-1 for none).
  virtual const std::vector<std::u16string>& playlistEntries() const = 0;
  virtual int32_t currentEntry() const = 0;
  virtual int32_t playingEntry() const = 0;
  // The Player's last reported state.
  virtual engine::PlayerState playerState() const = 0;
  // Puts entries in place of the playlist, with the current and the playing
  // entry at the given indexes, and refreshes the title texts and the
  // indicators AtFirst, AtLast and Playing. Nothing is started or stopped.
  virtual void replacePlaylist(std::vector<std::u16string> entries, int32_t current,
                               int32_t playing) = 0;
  // Stops and unloads the playing entry for good (playing index -1), so that
  // the Player's stopped notification does not advance.
  virtual void stopForRemoval() = 0;

  // Modal questions over the list window. askPlaylistName asks the name of a
  // playlist file to save, false when the user leaves the dialog; askYesNo is
  // true for Yes; showError shows an error message.
  virtual bool askPlaylistName(std::u16string& name) = 0;
  virtual bool askYesNo(std::u16string_view question) = 0;
  virtual void showError(std::u16string_view text) = 0;
};

// What a row of the browser model stands for. The rows come in this order:
// the folders, the songs, the playlist files, then the folder-options row of
// a folder without songs.
enum class BrowserRow { Folder, Song, ListFile, FolderOptions };

// The icons of the browser's rows; they show a row's kind, the kind is read
// from its place (MediaBrowser::rowKind).
namespace browser_row {
inline constexpr int32_t Folder = 0;
inline constexpr int32_t Song = 1;
inline constexpr int32_t FolderOptions = 22;
// A playlist file (M3U, M3U8, PLS); the playlist editor's plain entry icon.
inline constexpr int32_t ListFile = 26;
}  // namespace browser_row

// Which of the browser's menus the panel shows, and for which songs.
enum class BrowserMenu : int32_t {
  Song,           // SongMenu
  PlaySong,       // PlayModeMenu for the activated song
  Subfolders,     // SubfolderMenu
  PlayFolder,     // PlayModeMenu for the folder's songs
  PlayTree,       // PlayModeMenu for the folder tree
  FolderOptions,  // FolderOptionsMenu
  PlaySelection,  // PlayModeMenu for the checked rows
};

inline constexpr std::u16string_view kFolderOptionsText = u"<Folder options>";
inline constexpr std::u16string_view kBrowserCaption = u"Media browser";
inline constexpr std::u16string_view kEditorCaption = u"Playlist editor";

struct BrowserState {
  // Always ends with '/'; the root is "/".
  std::u16string currentFolder = u"/";
  ListModel browser;  // rows of currentFolder; its title is currentFolder
  // How many rows of each kind the browser model has, in their order.
  int32_t folderCount = 0;
  int32_t songCount = 0;
  int32_t listFileCount = 0;
  bool editorView = false;  // kept while the window is closed
  bool windowOpen = false;
  platform::Window window = platform::kNoWindow;
  BrowserMenu menu = BrowserMenu::Song;
  ListModel songMenu, playModeMenu, subfolderMenu, folderOptionsMenu;
  // A file was written into currentFolder from the editor view: the browser
  // model is read again when the browser view comes back.
  bool folderChanged = false;
};

// The files of one folder that the browser lists, in the file system's order.
struct FolderContents {
  std::vector<std::u16string> folders;
  // Grouped by the first pattern each file matches, in pattern order.
  std::vector<std::u16string> songs;
  // Playlist files (regular files only), in the file system's order.
  std::vector<std::u16string> lists;
};

// Reads folder (ending in '/'): its subfolders, the files matching one of
// songPatterns and the playlist files, without names beginning with '.'. A folder that cannot be
// read gives nothing.
FolderContents readFolder(std::u16string_view folder,
                          const std::vector<std::u16string>& songPatterns);

// Orders by util::CompareNames in O(n log n); names that compare equal keep
// the order they came in (the file system's).
void sortByName(std::vector<std::u16string>& texts);

class MediaBrowser {
 public:
  // host outlives the browser.
  explicit MediaBrowser(BrowserHost& host);
  MediaBrowser(const MediaBrowser&) = delete;
  MediaBrowser& operator=(const MediaBrowser&) = delete;

  // Stores a copy; a missing final '/' is added (an empty text gives "/").
  void setCurrentFolder(std::u16string_view folder);
  const std::u16string& currentFolder() const { return state_.currentFolder; }

  // Once at start-up, after the settings gave the folder: lists it, has the
  // playlist read and builds the menus. songPatterns are the names of the
  // files the Player can open ("*.mp3", ...).
  void initialise(std::vector<std::u16string> songPatterns);
  // Appends absolute paths from outside the browser: a folder as its tree,
  // a playlist file as its entries, any other file as it is. Returns the
  // index of the first entry added, -1 when none was.
  int32_t addPaths(const std::vector<std::u16string>& paths);

  // Opens the list window in the view it was left in. The folder is not read
  // again; the check marks and the scroll offset are cleared.
  void open();

  const BrowserState& state() const { return state_; }
  const EditorState& editorState() const { return editor_.state(); }

  // The playlist may have changed under the editor (the Player began to play,
  // the list ran out, an unplayable entry was dropped): when the window shows
  // the editor, its rows are rebuilt and the selection kept in view.
  void refreshEditorIfShown();

  // The rows of folder, as the browser model shows them.
  void listFolder(std::u16string_view folder);
  // The songs of folder as full paths, in the order of the folder's song rows.
  std::vector<std::u16string> collectSongs(std::u16string_view folder) const;
  // Appends the songs of folder and then, depth first, of its subfolders (in
  // name order, as listed); each real folder once, however many links lead
  // to it. Stops when the playlist is full.
  void addFolderTree(std::u16string_view folder);

 private:
  void notify(platform::Window window, ListNotification code);
  // What the browser model's row stands for; none outside the rows.
  std::optional<BrowserRow> rowKind(int32_t row) const;
  void activateRow();
  void up();
  void switchView();
  void showView();
  ListModel& shownMenu();
  void changeMenu(BrowserMenu menu, ListModel& model);
  void closeMenu();
  void menuChosen(int32_t row);
  void songMenuChosen(int32_t row);
  void subfolderMenuChosen(int32_t row);
  void playModeChosen(int32_t row);
  void folderOptionsChosen(int32_t row);
  // Adds what the play-mode menu's state names; the entry to play or queue, or -1.
  int32_t addForPlayMode();
  int32_t addCheckedRows();
  // Appends the playable entries of the playlist file named by a row; false
  // when the playlist filled up.
  bool addListFile(const std::u16string& name);
  // Appends paths while the playlist has room; true when all went in.
  bool appendAll(const std::vector<std::u16string>& paths);
  void setAllChecks(bool checked);
  void flipAllChecks();

  BrowserHost& host_;
  BrowserState state_;
  PlaylistEditor editor_{host_, state_};
  std::vector<std::u16string> songPatterns_;
};

}  // namespace qv::lists

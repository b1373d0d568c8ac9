/*
 * Drives the list window as a folder browser and as a playlist editor, adding what the user picks
 * to the host's playlist. listFolder fills the browser model with folder rows, then song rows,
 * then playlist-file rows, then an optional folder-options row. It records the counts that rowKind
 * and addForPlayMode use to tell rows apart. open creates the window with a callback into notify,
 * which routes taps and soft keys to the browser or the editor, and menu choices to the handler
 * for the menu recorded in state_.menu. The song and subfolder menus lead into the shared
 * play-mode menu, and state_.menu remembers which path led there.
 */
#include "lists/media_browser.h"

#include <algorithm>
#include <set>
#include <utility>

#include "lists/browser_menus.h"
#include "lists/list_window.h"
#include "lists/m3u_pls_file.h"
#include "platform/system/files.h"
#include "util/path.h"
#include "util/wildcard.h"

namespace qv::lists {

namespace {

constexpr char16_t kSeparator = util::kPathSeparator;

ListItem folderRow(std::u16string name) {
  return {browser_row::Folder, std::move(name), false, false, true};
}
ListItem songRow(std::u16string name) {
  return {browser_row::Song, std::move(name), false, false, false};
}
ListItem listFileRow(std::u16string name) {
  return {browser_row::ListFile, std::move(name), false, false, false};
}

// The index of the first pattern name matches, or patterns.size().
size_t firstMatch(const std::vector<std::u16string>& patterns, std::u16string_view name) {
  for (size_t i = 0; i < patterns.size(); ++i)
    if (util::matchesWildcard(patterns[i], name)) return i;
  return patterns.size();
}

}  // namespace

FolderContents readFolder(std::u16string_view folder,
                          const std::vector<std::u16string>& songPatterns) {
  FolderContents contents;
  std::vector<platform::FolderEntry> entries;
  // folder is expected to end in a separator, as setCurrentFolder and the callers here make it, so
  // that the pattern lists its entries.
  platform::listFolder(std::u16string(folder) + u"*", entries);
  // Songs go into one group per pattern, so a folder lists as if each pattern
  // had been enumerated in turn.
  std::vector<std::vector<std::u16string>> groups(songPatterns.size());
  for (auto& entry : entries) {
    // Names starting with '.' are skipped, which also drops the "." and ".." entries.
    if (entry.name.empty() || entry.name.front() == u'.') continue;  // hidden
    if (entry.isFolder) {
      contents.folders.push_back(std::move(entry.name));
      continue;
    }
    if (!entry.isFile) continue;  // a pipe or device would block whoever plays it
    // A name matching no song pattern gets patterns.size(), which is no group's index; it may
    // still be a playlist file.
    const size_t group = firstMatch(songPatterns, entry.name);
    if (group < groups.size())
      groups[group].push_back(std::move(entry.name));
    else if (entry.isFile && isListFileName(entry.name))
      contents.lists.push_back(std::move(entry.name));
  }
  for (auto& group : groups)
    for (auto& name : group) contents.songs.push_back(std::move(name));
  return contents;
}

void sortByName(std::vector<std::u16string>& texts) {
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::u16string& a, const std::u16string& b) {
                     return util::CompareNames(a, b) < 0;
                   });
}

MediaBrowser::MediaBrowser(BrowserHost& host) : host_(host) {}

void MediaBrowser::setCurrentFolder(std::u16string_view folder) {
  state_.currentFolder = folder;
  // This ensures the trailing separator that listFolder and the path joins below rely on: "/music"
  // becomes "/music/", and an empty folder becomes the separator alone.
  if (state_.currentFolder.empty() || state_.currentFolder.back() != kSeparator)
    state_.currentFolder += kSeparator;
}

void MediaBrowser::initialise(std::vector<std::u16string> songPatterns) {
  songPatterns_ = std::move(songPatterns);
  state_.browser.checkable = true;
  state_.browser.scroll = 0;
  editor_.rows().scroll = 0;
  // The folder is listed first, then the host loads its playlist and the menus are built from
  // their tables; activateRow and menuChosen use these menus.
  listFolder(state_.currentFolder);
  host_.loadPlaylist();
  state_.songMenu = menuOf(kSongMenu);
  state_.playModeMenu = menuOf(kPlayModeMenu);
  state_.subfolderMenu = menuOf(kSubfolderMenu);
  state_.folderOptionsMenu = menuOf(kFolderOptionsMenu);
  editor_.makeMenus();
}

// ---- Folders ----

void MediaBrowser::listFolder(std::u16string_view folder) {
  FolderContents contents = readFolder(folder, songPatterns_);
  sortByName(contents.folders);
  sortByName(contents.songs);
  sortByName(contents.lists);
  ListModel& model = state_.browser;
  model.items.clear();
  // The row order here, folders then songs then playlist files, is the order rowKind assumes.
  for (auto& name : contents.folders) model.items.push_back(folderRow(std::move(name)));
  for (auto& name : contents.songs) model.items.push_back(songRow(std::move(name)));
  for (auto& name : contents.lists) model.items.push_back(listFileRow(std::move(name)));
  // Without songs a folder of folders still offers to add them all.
  if (contents.songs.empty() && contents.lists.empty() && !contents.folders.empty())
    model.items.push_back(
        {browser_row::FolderOptions, std::u16string(kFolderOptionsText), false, false, false});
  // -1 means no row is selected, so an old index is not carried over into the new rows.
  model.selected = -1;
  model.title = state_.currentFolder;
  // These counts must match the rows just added. rowKind maps an index to its kind by subtracting
  // them in this order.
  state_.folderCount = static_cast<int32_t>(contents.folders.size());
  state_.songCount = static_cast<int32_t>(contents.songs.size());
  state_.listFileCount = static_cast<int32_t>(contents.lists.size());
}

std::vector<std::u16string> MediaBrowser::collectSongs(std::u16string_view folder) const {
  std::vector<std::u16string> paths = readFolder(folder, songPatterns_).songs;
  // Every path shares the same prefix, so sorting by full path should keep the k-th path matching
  // the k-th song row; addForPlayMode relies on that.
  for (auto& path : paths) path.insert(0, folder);
  sortByName(paths);
  return paths;
}

void MediaBrowser::addFolderTree(std::u16string_view top) {
  // Depth first without recursion, so deep trees cannot exhaust the stack:
  // subfolders are pushed in reverse and so are taken in listing order.
  std::set<platform::FolderIdentity> walked;
  std::vector<std::u16string> pending{std::u16string(top)};
  while (!pending.empty()) {
    const std::u16string folder = std::move(pending.back());
    pending.pop_back();
    platform::FolderIdentity identity;
    // A folder whose identity cannot be read, or one already walked (for example, reached again
    // through a link), is skipped, so a loop in the tree cannot repeat forever.
    if (!platform::identifyFolder(folder, identity) || !walked.insert(identity).second) continue;
    FolderContents contents = readFolder(folder, songPatterns_);
    for (auto& name : contents.songs) name.insert(0, folder);
    sortByName(contents.songs);
    // A refused append ends the whole walk, not just this folder.
    if (!appendAll(contents.songs)) return;  // full
    // The order the browser shows, not the file system's (random on hashed
    // folders), so a tree is added as it is seen.
    sortByName(contents.folders);
    for (auto it = contents.folders.rbegin(); it != contents.folders.rend(); ++it)
      pending.push_back(folder + *it + kSeparator);
  }
}

int32_t MediaBrowser::addPaths(const std::vector<std::u16string>& paths) {
  // The result is the index of the first entry added, or -1 when the playlist did not grow.
  const int32_t before = host_.entryCount();
  for (const std::u16string& path : paths) {
    platform::FolderIdentity identity;
    if (path.empty()) continue;
    // Anything identified as a folder is added with its whole tree; the path gets the trailing
    // separator that the walk joins names onto.
    if (platform::identifyFolder(path, identity)) {
      addFolderTree(path.back() == kSeparator ? path : path + kSeparator);
    } else if (isListFileName(path.substr(path.rfind(kSeparator) + 1))) {
      appendAll(readListFile(path, songPatterns_));
    } else {
      // Everything else is appended as a song, without its name being checked against the
      // patterns.
      host_.appendToPlaylist(path);
    }
  }
  return host_.entryCount() > before ? before : -1;
}

bool MediaBrowser::appendAll(const std::vector<std::u16string>& paths) {
  // Stops at the first path the host refuses, leaving the rest unadded; false tells callers the
  // playlist is full.
  for (const auto& path : paths)
    if (!host_.appendToPlaylist(path)) return false;
  return true;
}

// ---- The window ----

void MediaBrowser::open() {
  state_.browser.scroll = 0;
  state_.windowOpen = true;
  // Each opening starts unscrolled, with no move pending in the editor and no check marks left
  // from before.
  editor_.cancelMove();
  setAllChecks(false);
  if (state_.editorView) editor_.rebuildModel();
  // The browser folder is read again only when marked changed; otherwise the earlier listing is
  // shown.
  if (!state_.editorView && state_.folderChanged) {
    state_.folderChanged = false;
    listFolder(state_.currentFolder);
  }
  ListModel& model = state_.editorView ? editor_.rows() : state_.browser;
  // The window keeps this callback, which holds this browser's address, until the window is
  // destroyed or given another model.
  const auto callback = [this](platform::Window window, ListNotification code) {
    notify(window, code);
  };
  state_.window = state_.editorView ? createListWindow(platform::ShowCommand::Show, kEditorCaption,
                                                       u"Options", u"Browser", &model, callback)
                                    : createListWindow(platform::ShowCommand::Show, kBrowserCaption,
                                                       u"Up", u"Playlist", &model, callback);
  // When the window cannot be made, nothing is kept, so the browser counts as closed.
  if (state_.window == platform::kNoWindow) state_.windowOpen = false;
}

void MediaBrowser::notify(platform::Window window, ListNotification code) {
  // Each notification carries the window handle, which is stored so the handlers below send their
  // messages to that window.
  state_.window = window;
  switch (code) {
    case ListNotification::ItemActivated:
      if (state_.editorView)
        editor_.entryActivated();
      else
        activateRow();
      break;
    case ListNotification::LeftSoftKey:
      if (state_.editorView)
        editor_.optionsKey();
      else
        up();
      break;
    case ListNotification::RightSoftKey:
      switchView();
      break;
    case ListNotification::ListDestroyed:
      state_.windowOpen = false;
      state_.window = platform::kNoWindow;
      host_.refreshMainWindow();
      break;
    case ListNotification::TitleTapped:
      // A title tap clears the browser's selection, even while the editor is shown.
      state_.browser.selected = -1;
      break;
    case ListNotification::MenuEntryChosen:
      // The chosen row is read from whichever menu is now shown; menuChosen ignores a negative
      // row.
      menuChosen(shownMenu().selected);
      break;
  }
}

std::optional<BrowserRow> MediaBrowser::rowKind(int32_t row) const {
  if (!state_.browser.holds(row)) return std::nullopt;
  // Example: with 2 folders, 3 songs and 1 list file, row 5 gives 5-2=3 and then 3-3=0, a list
  // file; row 6 is the folder-options row.
  if (row < state_.folderCount) return BrowserRow::Folder;
  row -= state_.folderCount;
  if (row < state_.songCount) return BrowserRow::Song;
  row -= state_.songCount;
  if (row < state_.listFileCount) return BrowserRow::ListFile;
  return BrowserRow::FolderOptions;
}

void MediaBrowser::activateRow() {
  ListModel& model = state_.browser;
  const int32_t s = model.selected;
  if (!model.holds(s)) return;
  // A folder row opens that folder in place at the top, and the window is invalidated so it
  // repaints with the new rows.
  if (s < state_.folderCount) {
    state_.currentFolder += model.items[static_cast<size_t>(s)].text + kSeparator;
    listFolder(state_.currentFolder);
    model.scroll = 0;
    platform::invalidate(state_.window);
    return;
  }
  // Other rows open a menu: the folder-options row opens its own, and songs and playlist files
  // open the song menu. state_.menu is set first so the choice is routed to the matching handler.
  const bool options = rowKind(s) == BrowserRow::FolderOptions;
  state_.menu = options ? BrowserMenu::FolderOptions : BrowserMenu::Song;
  openListMenu(state_.window, options ? state_.folderOptionsMenu : state_.songMenu);
}

void MediaBrowser::up() {
  // The name of the folder being left is taken before moving up, so its row can be selected in the
  // parent's listing.
  const std::u16string left = util::LastFolderName(state_.currentFolder);
  state_.currentFolder = util::ParentFolder(state_.currentFolder);
  listFolder(state_.currentFolder);
  ListModel& model = state_.browser;
  for (int32_t i = 0; i < model.count(); ++i) {
    if (util::CompareNames(model.items[static_cast<size_t>(i)].text, left) == 0) {
      model.selected = i;
      break;
    }
  }
  model.scroll = 0;
  showListSelection(state_.window);
}

void MediaBrowser::switchView() {
  // Entering the editor cancels any pending move, then rebuilds the editor's rows.
  state_.editorView = !state_.editorView;
  if (state_.editorView) {
    editor_.cancelMove();
    editor_.rebuildModel();
  }
  showView();
}

void MediaBrowser::showView() {
  const platform::Window w = state_.window;
  if (state_.editorView) {
    // Caption, soft keys and model go as separate messages, each handled during its call.
    setListCaption(w, kEditorCaption);
    setListSoftKey(w, 0, u"Options");
    setListSoftKey(w, 1, u"Browser");
    setListModel(w, editor_.rows());
  } else {
    if (state_.folderChanged) {
      state_.folderChanged = false;
      listFolder(state_.currentFolder);
    }
    setListCaption(w, kBrowserCaption);
    setListSoftKey(w, 0, u"Up");
    setListSoftKey(w, 1, u"Playlist");
    setListModel(w, state_.browser);
  }
}

void MediaBrowser::refreshEditorIfShown() {
  // Acts only while the window is open and showing the editor; otherwise the editor's rows are
  // rebuilt when the editor is next shown.
  if (!state_.windowOpen || !state_.editorView) return;
  editor_.rebuildModel();
  showListSelection(state_.window);
}

// ---- Menus ----

ListModel& MediaBrowser::shownMenu() {
  if (state_.editorView) return editor_.shownMenu();
  // The four Play states all show the one play-mode menu; they differ only in what addForPlayMode
  // adds.
  switch (state_.menu) {
    case BrowserMenu::Song:
      return state_.songMenu;
    case BrowserMenu::Subfolders:
      return state_.subfolderMenu;
    case BrowserMenu::FolderOptions:
      return state_.folderOptionsMenu;
    case BrowserMenu::PlaySong:
    case BrowserMenu::PlayFolder:
    case BrowserMenu::PlayTree:
    case BrowserMenu::PlaySelection:
      return state_.playModeMenu;
  }
  // Reached only for a menu state outside the cases listed.
  return state_.songMenu;
}

void MediaBrowser::changeMenu(BrowserMenu menu, ListModel& model) {
  // state_.menu changes before the window swaps menus, so the next choice is routed according to
  // the new state.
  state_.menu = menu;
  replaceListMenu(state_.window, model);
}

void MediaBrowser::closeMenu() {
  closeListMenu(state_.window);
}

void MediaBrowser::menuChosen(int32_t row) {
  if (row < 0) return;
  if (state_.editorView) return editor_.menuChosen(row);
  switch (state_.menu) {
    case BrowserMenu::Song:
      songMenuChosen(row);
      break;
    case BrowserMenu::Subfolders:
      subfolderMenuChosen(row);
      break;
    case BrowserMenu::FolderOptions:
      folderOptionsChosen(row);
      break;
    case BrowserMenu::PlaySong:
    case BrowserMenu::PlayFolder:
    case BrowserMenu::PlayTree:
    case BrowserMenu::PlaySelection:
      playModeChosen(row);
      break;
  }
}

void MediaBrowser::songMenuChosen(int32_t row) {
  const std::optional<SongAction> action = actionAt(kSongMenu, row);
  if (!action) return;
  switch (*action) {
    case SongAction::AddSong:
      // Adding a song goes through the play-mode menu, while adding a folder first asks about
      // subfolders.
      return changeMenu(BrowserMenu::PlaySong, state_.playModeMenu);
    case SongAction::AddFolder:
      return changeMenu(BrowserMenu::Subfolders, state_.subfolderMenu);
    case SongAction::AddSelection:
      return changeMenu(BrowserMenu::PlaySelection, state_.playModeMenu);
    case SongAction::SelectAll:
      // Check marks change on every browser row, then the menu closes.
      setAllChecks(true);
      return closeMenu();
    case SongAction::SelectNone:
      setAllChecks(false);
      return closeMenu();
    case SongAction::InvertSelection:
      flipAllChecks();
      return closeMenu();
    case SongAction::Close:
      return closeMenu();
  }
}

void MediaBrowser::subfolderMenuChosen(int32_t row) {
  const std::optional<SubfolderAction> action = actionAt(kSubfolderMenu, row);
  if (!action) return;
  switch (*action) {
    case SubfolderAction::NoSubfolders:
      return changeMenu(BrowserMenu::PlayFolder, state_.playModeMenu);
    case SubfolderAction::WithSubfolders:
      return changeMenu(BrowserMenu::PlayTree, state_.playModeMenu);
    case SubfolderAction::Back:
      return changeMenu(BrowserMenu::Song, state_.songMenu);
  }
}

void MediaBrowser::playModeChosen(int32_t row) {
  const std::optional<PlayModeAction> action = actionAt(kPlayModeMenu, row);
  if (!action) return;
  if (*action == PlayModeAction::Back) {
    // Back returns to the menu that led here: the subfolder menu for folder and tree adds, and the
    // song menu for a song or a selection.
    const bool folderPath =
        state_.menu == BrowserMenu::PlayFolder || state_.menu == BrowserMenu::PlayTree;
    if (folderPath)
      changeMenu(BrowserMenu::Subfolders, state_.subfolderMenu);
    else
      changeMenu(BrowserMenu::Song, state_.songMenu);
    return;
  }
  // Every other choice adds first. The play or current-entry request follows only when something
  // was added, and the menu then closes.
  const int32_t target = addForPlayMode();
  if (target >= 0 && *action == PlayModeAction::PlaySelected) host_.playPlaylistEntry(target);
  if (target >= 0 && *action == PlayModeAction::AddAsNext) host_.setCurrentEntry(target);
  closeMenu();
}

int32_t MediaBrowser::addForPlayMode() {
  const ListModel& model = state_.browser;
  const int32_t s = model.selected;
  const int32_t before = host_.entryCount();
  switch (state_.menu) {
    case BrowserMenu::PlaySong:
      if (!model.holds(s)) return -1;
      if (rowKind(s) == BrowserRow::ListFile) {
        addListFile(model.items[static_cast<size_t>(s)].text);
        // A playlist file stands for the first of its entries that went in; if none went in, the
        // result is -1.
        return host_.entryCount() > before ? before : -1;  // its first entry
      }
      if (!host_.appendToPlaylist(state_.currentFolder + model.items[static_cast<size_t>(s)].text))
        return -1;  // full
      // The new song is the last entry, so its index is the count less one.
      return host_.entryCount() - 1;
    case BrowserMenu::PlayFolder:
      appendAll(collectSongs(state_.currentFolder));
      break;
    case BrowserMenu::PlayTree:
      addFolderTree(state_.currentFolder);
      break;
    case BrowserMenu::PlaySelection:
      return addCheckedRows();
    default:
      return -1;
  }
  // The k-th song row is the folder's k-th collected song; it may have found
  // the playlist full. A playlist file's row has no song of the folder: the
  // first one added stands for it.
  if (rowKind(s) == BrowserRow::ListFile) return host_.entryCount() > before ? before : -1;
  // Example: before is 10 and there are three folder rows, so selected row 5 is the third song and
  // target is 12. It is used only if the adding reached it; a folder row or no selection gives -1.
  const int32_t target = before + (s - state_.folderCount);
  return s >= state_.folderCount && target < host_.entryCount() ? target : -1;
}

bool MediaBrowser::addListFile(const std::u16string& name) {
  return appendAll(readListFile(state_.currentFolder + name, songPatterns_));
}

int32_t MediaBrowser::addCheckedRows() {
  ListModel& model = state_.browser;
  const int32_t before = host_.entryCount();
  // target becomes the selected row's first added entry when that row is checked; otherwise it is
  // the first entry added overall, or -1 if none was added.
  int32_t target = -1;
  for (int32_t i = 0; i < model.count(); ++i) {
    ListItem& row = model.items[static_cast<size_t>(i)];
    if (!row.checked) continue;
    // Each check is cleared as its row is handled, whether or not its songs went in.
    row.checked = false;
    const std::optional<BrowserRow> kind = rowKind(i);
    if (kind == BrowserRow::Folder) {
      // A checked folder adds only its own songs, not those of its subfolders.
      appendAll(collectSongs(state_.currentFolder + row.text + kSeparator));
    } else if (kind == BrowserRow::Song) {
      if (host_.appendToPlaylist(state_.currentFolder + row.text) && i == model.selected)
        target = host_.entryCount() - 1;
    } else if (kind == BrowserRow::ListFile) {
      const int32_t first = host_.entryCount();
      addListFile(row.text);
      if (i == model.selected && host_.entryCount() > first) target = first;
    }
  }
  if (target < 0 && host_.entryCount() > before) target = before;
  return target;
}

void MediaBrowser::folderOptionsChosen(int32_t row) {
  const std::optional<FolderOptionsAction> action = actionAt(kFolderOptionsMenu, row);
  if (!action) return;
  switch (*action) {
    case FolderOptionsAction::AddSubfolders:
      addFolderTree(state_.currentFolder);
      break;
    case FolderOptionsAction::AddSelection:
      // Only the folder rows are looked at; each checked one is added with its whole tree, and the
      // checks stay set.
      for (int32_t i = 0; i < state_.folderCount; ++i) {
        const ListItem& item = state_.browser.items[static_cast<size_t>(i)];
        if (item.checked) addFolderTree(state_.currentFolder + item.text + kSeparator);
      }
      break;
    case FolderOptionsAction::SelectAll:
      setAllChecks(true);
      break;
    case FolderOptionsAction::SelectNone:
      setAllChecks(false);
      break;
    case FolderOptionsAction::InvertSelection:
      flipAllChecks();
      break;
    case FolderOptionsAction::Close:
      break;
  }
  // Every choice, including Close and the check changes, ends by closing the menu.
  closeMenu();
}

void MediaBrowser::setAllChecks(bool checked) {
  // This includes the folder-options row when there is one.
  for (ListItem& item : state_.browser.items) item.checked = checked;
}

void MediaBrowser::flipAllChecks() {
  for (ListItem& item : state_.browser.items) item.checked = !item.checked;
}

}  // namespace qv::lists

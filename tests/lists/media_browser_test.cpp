// The media browser over real folders made here, driven through the list
// window and its menu panel as the stylus and keys drive them, with a playlist
// that records what the browser asks of it.

#include "lists/media_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lists/browser_menus.h"
#include "lists/editor_menus.h"
#include "lists/list_window.h"
#include "lists/list_window_fixture.h"
#include "lists/m3u_pls_file.h"
#include "lists/playlist_saving.h"
#include "platform/screen/ui_automation.h"
#include "platform/system/files.h"
#include "support/fixtures.h"
#include "support/mp3_tag_bytes.h"
#include "support/temp_folder.h"
#include "util/path.h"
#include "util/text.h"
#include "util/utf.h"

using namespace qv;
using namespace qv::test;
using lists::ListItem;
namespace fs = std::filesystem;

namespace {

// The playlist as the browser sees it, with a limit tests can lower.
class RecordingHost : public lists::BrowserHost {
 public:
  // Counts loads; the listing test expects exactly one after start(), which calls initialise.
  void loadPlaylist() override { ++loads; }
  int32_t entryCount() const override { return static_cast<int32_t>(entries.size()); }
  // Refuses once the list holds `limit` entries; the false return is the only way the browser
  // learns the playlist is full.
  bool appendToPlaylist(std::u16string path) override {
    if (entries.size() >= limit) return false;
    entries.push_back(std::move(path));
    return true;
  }
  // Records each play request and makes that index both the current and the playing entry, as the
  // play-mode tests expect.
  void playPlaylistEntry(int32_t index) override {
    played.push_back(index);
    playingIndex = current = index;
  }
  void setCurrentEntry(int32_t index) override { current = index; }
  void refreshMainWindow() override { ++refreshes; }
  const std::vector<std::u16string>& playlistEntries() const override { return entries; }
  int32_t currentEntry() const override { return current; }
  int32_t playingEntry() const override { return playingIndex; }
  engine::PlayerState playerState() const override { return engine::PlayerState::Stopped; }
  // Swaps the whole list and both indices in one step, as the editor's delete and clear do.
  void replacePlaylist(std::vector<std::u16string> e, int32_t newCurrent,
                       int32_t playing) override {
    entries = std::move(e);
    current = newCurrent;
    playingIndex = playing;
  }
  // Only clears the playing index; the entries stay for the replacement that follows.
  void stopForRemoval() override { playingIndex = -1; }
  // Logs the marker "name" in `asked`, so the order of dialogs can be compared. A false
  // `nameConfirmed` acts like leaving the dialog without confirming.
  bool askPlaylistName(std::u16string& name) override {
    asked.push_back(u"name");
    name = typedName;
    return nameConfirmed;
  }
  // Questions and errors go into the same `asked` log, so their order shows up in one comparison.
  bool askYesNo(std::u16string_view question) override {
    asked.emplace_back(question);
    return answerYes;
  }
  void showError(std::u16string_view text) override { asked.emplace_back(text); }

  std::vector<std::u16string> entries;
  // The default is high enough that no test reaches it unless it lowers the limit, as the limit
  // tests do to 3.
  size_t limit = 65535;
  int32_t current = 0;
  // -1 means nothing is playing.
  int32_t playingIndex = -1;
  std::vector<int32_t> played;
  int loads = 0;
  int refreshes = 0;
  // The modal questions: what they answer, and what was asked or shown.
  std::u16string typedName;
  bool nameConfirmed = true;
  bool answerYes = false;
  std::vector<std::u16string> asked;
};

Bytes bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

// The menu panel of a 240 x 268 face: P = (12, 13)-(228, 254).
constexpr int kPanelTop = kH / 20;

// Drives the browser through real files in a temporary folder. The list-window fixture supplies
// the tap, key and soft-key helpers and the layout constants kT0, kR and kH.
class MediaBrowserTest : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    // Stops the test in SetUp if the temporary folder could not be made, because every path below
    // is built inside it.
    ASSERT_TRUE(tmp_.created());
  }

  // Relative names are appended with no separator added, so folder names in the tests end in '/'
  // (for example at16("top/f02/") is compared with currentFolder()).
  std::string at(const std::string& relative) const { return tmp_.path() + relative; }
  std::u16string at16(const std::string& relative) const {
    return tmp_.path16() + util::fromUtf8(relative);
  }
  // Files and folders; a name ending in '/' is a folder.
  void make(std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
      if (name.back() == '/') {
        fs::create_directories(at(name));
      } else {
        fs::create_directories(fs::path(at(name)).parent_path());
        std::ofstream(at(name)) << "x";
      }
    }
  }

  // The folder must be set before initialise, which lists it with these patterns and loads the
  // playlist (the listing test sees loads == 1).
  void start(const std::string& folder = "") {
    browser_.setCurrentFolder(at16(folder));
    browser_.initialise({u"*.mp3", u"*.ogg", u"*.wav"});
  }
  // The window handle is kept for the caption and soft-key checks, and messages are pumped so the
  // window has dealt with its queued messages before the test reads state.
  void openBrowser() {
    browser_.open();
    window_ = browser_.state().window;
    platform::pumpMessages();
  }
  const lists::ListModel& rows() const { return browser_.state().browser; }
  std::vector<std::u16string> texts() const {
    std::vector<std::u16string> out;
    for (const ListItem& item : rows().items) out.push_back(item.text);
    return out;
  }
  lists::BrowserMenu menuState() const { return browser_.state().menu; }

  // Rows of the unscrolled list and of the menu panel.
  void tapRow(int row) { tap(120, kT0 + kR * row + kR / 2); }
  // x = 5 lands in the check column at the left, while the other helpers tap at x = 120 in the row
  // body. Each row is hit at its middle: row r is at kT0 + kR * r + kR / 2.
  void checkRow(int row) { tap(5, kT0 + kR * row + kR / 2); }
  // Menu rows are counted from the top of the panel, not the list, so row 0 is at kPanelTop + kR /
  // 2.
  void choose(int row) { tap(120, kPanelTop + kR * row + kR / 2); }
  // Each tap chooses in whatever menu the tap before it opened, so a chain follows a path through
  // the menus.
  void chooseChain(std::initializer_list<int> menuRows) {
    for (int row : menuRows) choose(row);
  }

  // Adds "/old/<i>.mp3" entries straight into the host, bypassing the limit; they name no real
  // files and only shift where the browser's additions land.
  void fillPlaylist(int count) {
    for (int i = 0; i < count; ++i) host_.entries.push_back(u"/old/" + util::decimal(i) + u".mp3");
  }

  TempFolder tmp_;
  RecordingHost host_;
  // Declared after host_, so the host already exists when the browser is built with a reference to
  // it.
  lists::MediaBrowser browser_{host_};
};

// ---- Listing ----

TEST_F(MediaBrowserTest, ListsFoldersThenSongsInNameOrderWithoutHiddenOrForeignFiles) {
  // "z.mp3/" is a folder despite its song name. ".hidden/" and ".x.mp3" start with a dot, and
  // "notes.txt" matches no pattern, so none of these three may be listed.
  make({"beta/", "Alpha/", ".hidden/", "z.mp3/", "b.ogg", "A.MP3", "c.wav", "notes.txt", ".x.mp3",
        "d.mp3"});
  // A pipe named as a song, and a link to it, would block whoever plays them.
  ASSERT_EQ(::mkfifo((tmp_.path() + "pipe.mp3").c_str(), 0600), 0);
  // Neither the pipe nor the link to it appears in the expected rows, so only regular files count
  // as songs.
  std::filesystem::create_symlink(tmp_.path() + "pipe.mp3", tmp_.path() + "link.mp3");
  start();
  EXPECT_EQ(browser_.currentFolder(), tmp_.path16());
  EXPECT_EQ(host_.loads, 1);
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"Alpha", u"beta", u"z.mp3", u"A.MP3", u"b.ogg",
                                                  u"c.wav", u"d.mp3"}));
  // folderCount 3 is where the songs start: rows below it get the folder icon and the arrow.
  EXPECT_EQ(browser_.state().folderCount, 3);
  EXPECT_EQ(rows().title, tmp_.path16());
  EXPECT_TRUE(rows().checkable);
  // A fresh listing has no selected row.
  EXPECT_EQ(rows().selected, -1);
  for (int i = 0; i < rows().count(); ++i) {
    const ListItem& row = rows().items[static_cast<size_t>(i)];
    EXPECT_EQ(row.icon, i < 3 ? lists::browser_row::Folder : lists::browser_row::Song) << i;
    EXPECT_EQ(row.hasArrow, i < 3) << i;
    EXPECT_FALSE(row.checked);
  }
}

// "folders/" holds only folders plus a foreign file, so it gets the options row. That row is not
// counted in folderCount: three rows, but folderCount 2. A folder with any song, or with nothing,
// gets no options row.
TEST_F(MediaBrowserTest, FolderOptionsRowOnlyInAFolderOfFoldersWithoutSongs) {
  make({"folders/b/", "folders/a/", "folders/a/inner.mp3", "folders/readme.txt", "songs/s.ogg",
        "mixed/f/", "mixed/s.mp3", "empty/"});
  struct Case {
    std::string folder;
    std::vector<std::u16string> rows;
    int32_t folderCount;
  };
  const std::vector<Case> cases = {
      {"folders/", {u"a", u"b", std::u16string(lists::kFolderOptionsText)}, 2},
      {"songs/", {u"s.ogg"}, 0},
      {"mixed/", {u"f", u"s.mp3"}, 1},
      {"empty/", {}, 0},
      {"missing/", {}, 0},  // cannot be read: empty, nothing reported
  };
  start();
  for (const Case& c : cases) {
    // Relists without initialise; a folder that cannot be read lists nothing.
    browser_.setCurrentFolder(at16(c.folder));
    browser_.listFolder(browser_.currentFolder());
    EXPECT_EQ(texts(), c.rows) << c.folder;
    EXPECT_EQ(browser_.state().folderCount, c.folderCount) << c.folder;
    if (!c.rows.empty() && c.rows.back() == lists::kFolderOptionsText) {
      EXPECT_EQ(rows().items.back().icon, lists::browser_row::FolderOptions);
      EXPECT_FALSE(rows().items.back().hasArrow);
    }
  }
}

// Case is ignored for ASCII letters only. "É" is U+00C9 and "é" is U+00E9, so they are compared as
// code units, and "Éz" comes before "éa" even though 'a' is before 'z'.
TEST_F(MediaBrowserTest, NamesDifferingOnlyInAsciiCaseSortAsEqualAndAccentsAreNotFolded) {
  make({"abc.mp3", "abb.mp3", "ABC.ogg", "ABC.mp3", "Abd.mp3", "\xC3\x89z.mp3",
        "\xC3\xA9"
        "a.mp3"});
  start();
  const std::vector<std::u16string> t = texts();
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[0], u"abb.mp3");
  // The two spellings of abc.mp3 are neighbours in some order, then ABC.ogg.
  EXPECT_EQ(util::CompareNames(t[1], t[2]), 0);
  EXPECT_NE(t[1], t[2]);
  EXPECT_EQ(t[3], u"ABC.ogg");
  EXPECT_EQ(t[4], u"Abd.mp3");
  // U+00C9 sorts before U+00E9: a folded capital would put "éa" first.
  EXPECT_EQ(t[5], u"\u00C9z.mp3");
  EXPECT_EQ(t[6], u"\u00E9a.mp3");
}

// Sorting is stable: names equal apart from case keep their input order, so {B, a, b, A} gives a,
// A, B, b.
TEST_F(MediaBrowserTest, SortKeepsTheFolderOrderOfEqualNames) {
  std::vector<std::u16string> names = {u"b", u"B", u"a", u"A"};
  lists::sortByName(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"A", u"b", u"B"}));
  names = {u"B", u"a", u"b", u"A"};
  lists::sortByName(names);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"A", u"B", u"b"}));
}

// The added path opens, so a name that is not valid UTF-8 maps back to its exact bytes on disk.
TEST_F(MediaBrowserTest, NamesThatAreNotUtf8AreListedAndAddedByteForByte) {
  make({"bad\xFF\xFE.mp3"});
  start();
  openBrowser();
  ASSERT_EQ(rows().count(), 1);
  tapRow(0);
  chooseChain({lists::song_menu::AddSong, lists::play_mode_menu::ContinueCurrent});
  ASSERT_EQ(host_.entries.size(), 1u);
  EXPECT_TRUE(platform::File::openForReading(host_.entries[0]).isOpen());
}

// ---- Navigation ----

TEST_F(MediaBrowserTest, ActivatingAFolderEntersItAndUpComesBackWithItSelectedAndShown) {
  // Twelve folders and no songs in "top/" make 13 rows with the options row. Since case is
  // ignored, "F10" sorts between "f09" and "f11".
  std::initializer_list<std::string> names = {"top/f00/", "top/f01/", "top/f02/", "top/f03/",
                                              "top/f04/", "top/f05/", "top/f06/", "top/f07/",
                                              "top/f08/", "top/f09/", "top/F10/", "top/f11/x.mp3"};
  make(names);
  start("top/");
  openBrowser();
  ASSERT_EQ(rows().count(), 13);  // with the folder-options row
  // Tapping a folder row enters it straight away, with no menu.
  tapRow(2);
  EXPECT_EQ(browser_.currentFolder(), at16("top/f02/"));
  EXPECT_EQ(rows().title, at16("top/f02/"));
  EXPECT_EQ(rows().count(), 0);
  // The left soft key is Up; the folder just left becomes the selection again, at row 2.
  softKey(kLeftCommand);  // Up
  EXPECT_EQ(browser_.currentFolder(), at16("top/"));
  EXPECT_EQ(rows().selected, 2);

  // A row below the first screenful, reached with the keys.
  tap(120, 10);
  for (int i = 0; i < 11; ++i) key(platform::KeyDown);
  key(platform::KeyAction);
  ASSERT_EQ(browser_.currentFolder(), at16("top/F10/"));
  softKey(kLeftCommand);
  EXPECT_EQ(rows().selected, 10);
  // Scrolled into view: the row lies inside the list area.
  const int top = kT0 + rows().scroll + kR * 10;
  EXPECT_GE(top, kT0);
  EXPECT_LE(top + kR, kH);
  EXPECT_LT(rows().scroll, 0);
}

TEST_F(MediaBrowserTest, UpAtTheRootStaysAtTheRootAndRelists) {
  // The filesystem root is used directly, not the temporary folder, so this test depends on the
  // root holding folders.
  browser_.setCurrentFolder(u"/");
  browser_.initialise({u"*.mp3"});
  openBrowser();
  ASSERT_GT(rows().count(), 0);  // the root holds folders
  key(platform::KeyDown);
  ASSERT_EQ(rows().selected, 0);
  softKey(kLeftCommand);
  EXPECT_EQ(browser_.currentFolder(), u"/");
  EXPECT_EQ(rows().title, u"/");
  // Up at the root relists "/" itself; no row matches the name of a folder left, so nothing is
  // selected.
  EXPECT_EQ(rows().selected, -1);  // relisted, and no row is named "/"
}

TEST_F(MediaBrowserTest, UpFromAFolderThatIsGoneStillWorks) {
  make({"a/b/"});
  start("a/b/");
  openBrowser();
  // The folder is deleted under the open browser; Up works from the stored path alone and lists
  // the now empty parent.
  fs::remove_all(at("a/b"));
  softKey(kLeftCommand);
  EXPECT_EQ(browser_.currentFolder(), at16("a/"));
  EXPECT_EQ(rows().count(), 0);  // b is gone too
}

TEST_F(MediaBrowserTest, TitleTapClearsTheSelectionAndATapOnNothingDoesNothing) {
  make({"a.mp3", "b.mp3"});
  start();
  openBrowser();
  key(platform::KeyDown);
  // Tapping the title (y = 10) clears the selection made by the key.
  tap(120, 10);
  EXPECT_EQ(rows().selected, -1);
  // Row 5 lies below the two rows: nothing opens and the folder stays the same.
  tapRow(5);  // below the rows
  EXPECT_FALSE(lists::listMenuOpen());
  EXPECT_EQ(browser_.currentFolder(), tmp_.path16());
}

TEST_F(MediaBrowserTest, OpenClearsChecksAndScrollButKeepsSelectionAndDoesNotReread) {
  make({"a.mp3", "b.mp3"});
  start();
  openBrowser();
  checkRow(0);
  tapRow(1);
  // Closing the menu leaves the check mark made before it.
  choose(lists::song_menu::Close);
  EXPECT_TRUE(rows().items[0].checked);
  // Added after the listing; reopening does not reread the folder, so the count stays 2.
  make({"c.mp3"});
  platform::destroyWindow(window_);
  platform::pumpMessages();
  EXPECT_FALSE(browser_.state().windowOpen);
  // Destroying the window refreshes the main window once.
  EXPECT_EQ(host_.refreshes, 1);
  openBrowser();
  EXPECT_TRUE(browser_.state().windowOpen);
  EXPECT_FALSE(rows().items[0].checked);
  EXPECT_EQ(rows().selected, 1);
  EXPECT_EQ(rows().count(), 2);
  EXPECT_EQ(platform::caption(window_), lists::kBrowserCaption);
}

TEST_F(MediaBrowserTest, RightSoftKeySwitchesViewsAndTheWindowReopensInTheViewLeft) {
  make({"a.mp3"});
  start();
  openBrowser();
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Up");
  EXPECT_EQ(platform::softKeyText(window_, 1), u"Playlist");
  // The right soft key toggles the editor view. That view outlasts the window, so reopening shows
  // the editor, whose left key is Options rather than Up.
  softKey(kRightCommand);
  EXPECT_TRUE(browser_.state().editorView);
  EXPECT_EQ(platform::caption(window_), lists::kEditorCaption);
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Options");
  EXPECT_EQ(platform::softKeyText(window_, 1), u"Browser");
  platform::destroyWindow(window_);
  platform::pumpMessages();
  openBrowser();
  EXPECT_EQ(platform::caption(window_), lists::kEditorCaption);
  softKey(kLeftCommand);  // the editor's Options: not Up
  EXPECT_EQ(browser_.currentFolder(), tmp_.path16());
  EXPECT_TRUE(lists::listMenuOpen());
  // The menu's left soft key cancels it without acting.
  softKey(kLeftCommand);  // Cancel
  ASSERT_FALSE(lists::listMenuOpen());
  softKey(kRightCommand);
  EXPECT_FALSE(browser_.state().editorView);
  EXPECT_EQ(platform::caption(window_), lists::kBrowserCaption);
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Up");
}

// ---- Menus ----

TEST_F(MediaBrowserTest, MenusHoldTheirRows) {
  start();
  const auto& s = browser_.state();
  struct Row {
    std::u16string text;
    int32_t icon;
    bool solid, arrow;
  };
  // An ASSERT inside the lambda returns from the lambda only, so a count mismatch skips the row
  // checks for that menu alone.
  const auto expect = [](const lists::ListModel& menu, const std::vector<Row>& want) {
    ASSERT_EQ(menu.count(), static_cast<int32_t>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
      // Rows are compared whole, in the ListItem field order used here: icon, text, check (always
      // false), then the Row's two flags.
      EXPECT_EQ(menu.items[i],
                (ListItem{want[i].icon, want[i].text, false, want[i].solid, want[i].arrow}))
          << i;
    }
  };
  expect(s.songMenu, {{u"Add song to playlist", 12, false, true},
                      {u"Add folder to playlist", 13, false, true},
                      {u"Add selection to playlist", 14, true, true},
                      {u"Select all", 23, false, false},
                      {u"Select none", 24, false, false},
                      {u"Invert selection", 25, true, false},
                      {u"Close menu", 15, false, false}});
  expect(s.playModeMenu, {{u"Play selected song", 16, false, false},
                          {u"Add as next song", 17, false, false},
                          {u"Continue current song", 18, true, false},
                          {u"Back to previous menu", 19, false, true}});
  expect(s.subfolderMenu, {{u"Don't add subfolders", 20, false, true},
                           {u"Add subfolders", 21, true, true},
                           {u"Back to previous menu", 19, false, true}});
  expect(s.folderOptionsMenu, {{u"Add subfolders to playlist", 21, false, false},
                               {u"Add selection to playlist", 14, true, false},
                               {u"Select all", 23, false, false},
                               {u"Select none", 24, false, false},
                               {u"Invert selection", 25, true, false},
                               {u"Close menu", 15, false, false}});
  expect(browser_.editorState().optionsMenu, {{u"Delete checked items", 31, false, false},
                                              {u"Clear playlist", 32, true, false},
                                              {u"Save playlist as M3U8...", 26, true, false},
                                              {u"Close menu", 15, false, false}});
}

TEST_F(MediaBrowserTest, AddFolderWithoutSubfoldersPlaysTheActivatedSongAtItsPlaceInTheFolder) {
  // In name order the rows are sub1, sub2, s1.mp3, s2.wav, s3.ogg, s4.mp3, so row 2 + 2 is s3.ogg.
  make({"d/sub1/", "d/sub2/", "d/sub1/deep.mp3", "d/s4.mp3", "d/s1.mp3", "d/s3.ogg", "d/s2.wav"});
  start("d/");
  fillPlaylist(5);
  host_.current = 1;
  openBrowser();
  tapRow(2 + 2);  // the third song
  EXPECT_EQ(menuState(), lists::BrowserMenu::Song);
  choose(lists::song_menu::AddFolder);
  EXPECT_EQ(menuState(), lists::BrowserMenu::Subfolders);
  choose(lists::subfolder_menu::NoSubfolders);
  EXPECT_EQ(menuState(), lists::BrowserMenu::PlayFolder);
  choose(lists::play_mode_menu::PlaySelected);
  // With five old entries, the four songs land at 5 to 8 and s3.ogg is at 7. deep.mp3 in sub1 is
  // not added without subfolders.
  EXPECT_EQ(host_.played, std::vector<int32_t>{7});
  ASSERT_EQ(host_.entries.size(), 9u);
  EXPECT_EQ(host_.entries[5], at16("d/s1.mp3"));
  EXPECT_EQ(host_.entries[7], at16("d/s3.ogg"));
  EXPECT_EQ(host_.entries[8], at16("d/s4.mp3"));
  EXPECT_FALSE(lists::listMenuOpen());
}

TEST_F(MediaBrowserTest, AddSubfoldersWalksTheTreeDepthFirstAndPlaysTheActivatedSong) {
  make({"d/x/y/3.mp3", "d/x/2.mp3", "d/z/4.mp3", "d/1.mp3", "d/0.mp3"});
  start("d/");
  fillPlaylist(2);
  openBrowser();
  // The rows are x, z, 0.mp3, 1.mp3, so row 3 is 1.mp3.
  tapRow(2 + 1);  // 1.mp3
  chooseChain({lists::song_menu::AddFolder, lists::subfolder_menu::WithSubfolders,
               lists::play_mode_menu::PlaySelected});
  // The folder's own songs come first (indices 2 and 3 after the two old entries), so 1.mp3 plays
  // at index 3.
  EXPECT_EQ(host_.played, std::vector<int32_t>{3});
  ASSERT_EQ(host_.entries.size(), 7u);
  EXPECT_EQ(host_.entries[2], at16("d/0.mp3"));
  EXPECT_EQ(host_.entries[3], at16("d/1.mp3"));
  // Subfolders in name order, each followed by its own subfolders.
  EXPECT_EQ(host_.entries[4], at16("d/x/2.mp3"));
  EXPECT_EQ(host_.entries[5], at16("d/x/y/3.mp3"));
  EXPECT_EQ(host_.entries[6], at16("d/z/4.mp3"));
}

// The names of folder's entries in the order the file system enumerates them.
std::vector<std::string> enumerationOrder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// Sorted as the browser lists: ASCII letters without regard to case.
std::vector<std::string> nameOrder(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(x) < std::tolower(y);
    });
  });
  return names;
}

TEST_F(MediaBrowserTest, TreesAreAddedInTheOrderTheBrowserListsFoldersAtEveryLevel) {
  // Made in an order that is neither name order nor its reverse, so neither a
  // folder that enumerates in creation order (or its reverse, as tmpfs does)
  // nor a hashed one gives name order by itself.
  for (const char* top : {"c", "f", "a", "e", "B", "D"})
    for (const char* inner : {"2", "3", "1"})
      make({std::string("t/") + top + "/" + inner + "/y.mp3",
            std::string("t/") + top + "/" + inner + "/Z.mp3",
            std::string("t/") + top + "/" + inner + "/X.mp3"});
  std::vector<std::string> want;
  for (const char* top : {"a", "B", "c", "D", "e", "f"})
    for (const char* inner : {"1", "2", "3"})
      for (const char* song : {"X.mp3", "y.mp3", "Z.mp3"})
        want.push_back(std::string("t/") + top + "/" + inner + "/" + song);
  // The fixture shows the fault at every level: the top folder, and at least
  // one folder of folders and one of songs, enumerate out of name order.
  const auto outOfOrder = [](const std::string& folder) {
    const std::vector<std::string> listed = enumerationOrder(folder);
    return listed != nameOrder(listed);
  };
  ASSERT_TRUE(outOfOrder(at("t/")));
  bool folders = false, songs = false;
  for (const char* top : {"a", "B", "c", "D", "e", "f"}) {
    folders = folders || outOfOrder(at(std::string("t/") + top + "/"));
    for (const char* inner : {"1", "2", "3"})
      songs = songs || outOfOrder(at(std::string("t/") + top + "/" + inner + "/"));
  }
  // If the file system already returned name order at some level, the browser could pass without
  // sorting, so the test stops rather than prove nothing.
  ASSERT_TRUE(folders && songs) << "the file system enumerates this fixture in name order";
  struct Way {
    const char* name;
    std::vector<int> checked;  // folder rows a..f are rows 0..5, folder options row 6
    int menuRow;
  };
  start("t/");
  openBrowser();
  // The second way checks the six folder rows in shuffled order. The result still follows name
  // order, so a selection is added by row order, not by the order the checks were made.
  for (const Way& way : std::vector<Way>{
           {"add subfolders", {}, lists::folder_options_menu::AddSubfolders},
           {"checked folder rows", {5, 0, 3, 1, 4, 2}, lists::folder_options_menu::AddSelection}}) {
    SCOPED_TRACE(way.name);
    host_.entries.clear();
    for (int row : way.checked) checkRow(row);
    // Row 6 is the options row; tapping it opens the folder-options menu.
    tapRow(6);
    choose(way.menuRow);
    std::vector<std::u16string> want16;
    for (const std::string& name : want) want16.push_back(at16(name));
    EXPECT_EQ(host_.entries, want16);
  }
}

TEST_F(MediaBrowserTest, AddSelectionPlaysTheActivatedSongOrTheFirstAddedAndClearsTheMarks) {
  make({"d/f/b.mp3", "d/f/a.mp3", "d/f/deeper/no.mp3", "d/g/c.mp3", "d/s1.mp3", "d/s2.mp3",
        "d/s3.mp3"});
  struct Case {
    const char* name;
    std::vector<int> checked;  // rows: f, g, s1, s2, s3
    int activated;
    std::vector<std::string> added;
    std::vector<int32_t> played;
  };
  const std::vector<Case> cases = {
      {"activated unchecked", {0, 4}, 3, {"d/f/a.mp3", "d/f/b.mp3", "d/s3.mp3"}, {3}},
      {"activated checked", {2, 3}, 3, {"d/s1.mp3", "d/s2.mp3"}, {4}},
      {"nothing checked", {}, 2, {}, {}},
  };
  start("d/");
  openBrowser();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.entries.clear();
    host_.played.clear();
    fillPlaylist(3);
    for (int row : c.checked) checkRow(row);
    tapRow(c.activated);
    chooseChain({lists::song_menu::AddSelection, lists::play_mode_menu::PlaySelected});
    // Only what the browser added, after the three old entries.
    std::vector<std::u16string> added(host_.entries.begin() + 3, host_.entries.end());
    std::vector<std::u16string> want;
    for (const std::string& name : c.added) want.push_back(at16(name));
    EXPECT_EQ(added, want);
    EXPECT_EQ(host_.played, c.played);
    for (const ListItem& row : rows().items) EXPECT_FALSE(row.checked);
    EXPECT_FALSE(lists::listMenuOpen());
  }
}

TEST_F(MediaBrowserTest, FolderOptionsAddSelectionAddsWholeTreesAndKeepsTheMarks) {
  make({"d/A/y.mp3", "d/A/sub/x.mp3", "d/B/z.mp3", "d/C/w.mp3"});
  start("d/");
  fillPlaylist(1);
  openBrowser();
  ASSERT_EQ(texts().back(), lists::kFolderOptionsText);
  checkRow(0);
  checkRow(2);
  tapRow(3);
  EXPECT_EQ(menuState(), lists::BrowserMenu::FolderOptions);
  // Checked rows 0 and 2 are A and C. Each tree is added with its songs before its subfolders, so
  // A/y comes before A/sub/x. Nothing plays and the marks stay.
  choose(lists::folder_options_menu::AddSelection);
  EXPECT_EQ(host_.entries, (std::vector<std::u16string>{u"/old/0.mp3", at16("d/A/y.mp3"),
                                                        at16("d/A/sub/x.mp3"), at16("d/C/w.mp3")}));
  EXPECT_TRUE(rows().items[0].checked);
  EXPECT_TRUE(rows().items[2].checked);
  EXPECT_TRUE(host_.played.empty());
  EXPECT_EQ(host_.current, 0);
  EXPECT_FALSE(lists::listMenuOpen());

  tapRow(3);
  choose(lists::folder_options_menu::AddSubfolders);
  // Adding subfolders adds all four songs again, on top of the four entries already there.
  EXPECT_EQ(host_.entries.size(), 4u + 4u);
}

TEST_F(MediaBrowserTest, CheckMarkRowsOfBothMenus) {
  make({"d/A/", "d/B/", "e/s1.mp3", "e/s2.mp3"});
  start("d/");
  openBrowser();
  const auto marks = [&] {
    std::vector<bool> out;
    for (const ListItem& row : rows().items) out.push_back(row.checked);
    return out;
  };
  checkRow(0);
  tapRow(2);
  choose(lists::folder_options_menu::InvertSelection);
  // The options row is also checkable, so inverting flips it too.
  EXPECT_EQ(marks(), (std::vector<bool>{false, true, true}));  // the options row too
  tapRow(2);
  choose(lists::folder_options_menu::SelectNone);
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
  tapRow(2);
  choose(lists::folder_options_menu::SelectAll);
  EXPECT_EQ(marks(), (std::vector<bool>{true, true, true}));
  tapRow(2);
  choose(lists::folder_options_menu::Close);
  EXPECT_EQ(marks(), (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(lists::listMenuOpen());

  // Up to the temporary folder, where the rows are d and e; row 1 enters e.
  softKey(kLeftCommand);
  tapRow(1);  // e
  checkRow(0);
  tapRow(1);
  choose(lists::song_menu::InvertSelection);
  EXPECT_EQ(marks(), (std::vector<bool>{false, true}));
  tapRow(1);
  choose(lists::song_menu::SelectAll);
  EXPECT_EQ(marks(), (std::vector<bool>{true, true}));
  tapRow(1);
  choose(lists::song_menu::SelectNone);
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(host_.entries.empty());
}

TEST_F(MediaBrowserTest, AddAsNextLeavesThePlayingSongAloneAndContinueChangesNothing) {
  make({"a.mp3", "b.mp3"});
  start();
  fillPlaylist(5);
  host_.current = host_.playingIndex = 2;
  openBrowser();
  tapRow(1);
  chooseChain({lists::song_menu::AddSong, lists::play_mode_menu::AddAsNext});
  // Add as next moves only the current entry to the new song at index 5, while the playing index
  // stays 2.
  EXPECT_EQ(host_.current, 5);
  EXPECT_EQ(host_.playingIndex, 2);
  EXPECT_TRUE(host_.played.empty());
  EXPECT_EQ(host_.entries.back(), at16("b.mp3"));

  tapRow(0);
  chooseChain({lists::song_menu::AddSong, lists::play_mode_menu::ContinueCurrent});
  // Continue leaves both indices alone; the song is still appended.
  EXPECT_EQ(host_.current, 5);
  EXPECT_EQ(host_.playingIndex, 2);
  EXPECT_EQ(host_.entries.back(), at16("a.mp3"));
}

TEST_F(MediaBrowserTest, BackToPreviousMenuReturnsToTheMenuThePathCameThrough) {
  make({"a.mp3"});
  start();
  openBrowser();
  using namespace lists;
  struct Case {
    std::vector<int> chain;
    BrowserMenu state;
  };
  const std::vector<Case> cases = {
      {{song_menu::AddSong, play_mode_menu::Back}, BrowserMenu::Song},
      {{song_menu::AddSelection, play_mode_menu::Back}, BrowserMenu::Song},
      {{song_menu::AddFolder, subfolder_menu::Back}, BrowserMenu::Song},
      {{song_menu::AddFolder, subfolder_menu::NoSubfolders, play_mode_menu::Back},
       BrowserMenu::Subfolders},
      {{song_menu::AddFolder, subfolder_menu::WithSubfolders, play_mode_menu::Back},
       BrowserMenu::Subfolders},
  };
  for (const Case& c : cases) {
    tapRow(0);
    for (int row : c.chain) choose(row);
    EXPECT_EQ(menuState(), c.state);
    EXPECT_TRUE(listMenuOpen());
    // The menu shown is the state's: its next choice acts as that menu's row.
    softKey(kLeftCommand);  // Cancel: closes without an action
    EXPECT_FALSE(listMenuOpen());
  }
  EXPECT_TRUE(host_.entries.empty());

  // After Back the song menu's rows act again.
  tapRow(0);
  // Back twice returns to the song menu, whose AddSong then plays the only song, at index 0.
  chooseChain({song_menu::AddFolder, subfolder_menu::NoSubfolders, play_mode_menu::Back,
               subfolder_menu::Back, song_menu::AddSong, play_mode_menu::PlaySelected});
  EXPECT_EQ(host_.played, std::vector<int32_t>{0});
}

TEST_F(MediaBrowserTest, AChoiceOfNoRowLeavesTheMenuOpen) {
  make({"a.mp3"});
  start();
  openBrowser();
  tapRow(0);
  // OK with no highlighted row, and a tap below the rows, are both ignored rather than closing the
  // menu.
  softKey(kRightCommand);  // OK with nothing highlighted
  EXPECT_TRUE(lists::listMenuOpen());
  EXPECT_EQ(menuState(), lists::BrowserMenu::Song);
  tap(120, kPanelTop + kR * 8 + 4);  // below the rows
  EXPECT_TRUE(lists::listMenuOpen());
}

// ---- Playlist files ----

TEST_F(MediaBrowserTest, PlaylistFilesAreListedAfterTheSongsAndAddTheirPlayableEntries) {
  // "y y.mp3" checks that a space in an absolute entry survives, and "Ü.mp3" is the target of the
  // Latin-1 list.
  make({"d/sub/", "d/b.mp3", "d/a.ogg", "d/notes.txt", "m/x.mp3", "m/y y.mp3", "m/\xC3\x9C.mp3"});
  const std::string absolute = at("m/y y.mp3");
  // Of mix.m3u8's lines, the missing file, the URL, the foreign file and the folder add nothing.
  // The backslash path repeats x.mp3 and is kept as a duplicate, which gives the four-entry `mix`.
  writeBytes(at("d/mix.m3u8"), bytesOf("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Artist - X\r\n"
                                       "../m/x.mp3\r\n" +
                                       absolute +
                                       "\r\nmissing.mp3\r\n"
                                       "http://radio.example/s.mp3\r\nnotes.txt\r\nsub\r\n"
                                       "..\\m\\x.mp3\r\nb.mp3"));
  // The byte 0xDC read as Latin-1 is Ü, which names the UTF-8 file "Ü.mp3".
  writeBytes(at("d/old.m3u"), bytesOf("#EXTM3U\n../m/\xDC.mp3\n"));  // Latin-1
  writeBytes(at("d/Z.pls"), bytesOf("[playlist]\nFile2=b.mp3\nFile1=../m/x.mp3\n"));
  start("d/");
  openBrowser();
  // List files come after the songs, and "Z.pls" sorts after "old.m3u" because case is ignored.
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"sub", u"a.ogg", u"b.mp3", u"mix.m3u8",
                                                  u"old.m3u", u"Z.pls"}));
  for (int row = 3; row < 6; ++row)
    EXPECT_EQ(rows().items[static_cast<size_t>(row)].icon, lists::browser_row::ListFile);

  const std::vector<std::u16string> mix = {at16("m/x.mp3"), at16("m/y y.mp3"), at16("m/x.mp3"),
                                           at16("d/b.mp3")};
  struct Case {
    const char* name;
    std::vector<int> checked;
    int activated;
    std::vector<int> chain;
    std::vector<std::u16string> added;
    std::vector<int32_t> played;
  };
  const std::vector<Case> cases = {
      {"add song, play: the first entry plays",
       {},
       3,
       {lists::song_menu::AddSong, lists::play_mode_menu::PlaySelected},
       mix,
       {2}},
      {"Latin-1 M3U",
       {},
       4,
       {lists::song_menu::AddSong, lists::play_mode_menu::ContinueCurrent},
       {at16("m/\xC3\x9C.mp3")},
       {}},
      {"checked rows: a song, then a list by its numbers",
       {2, 5},
       5,
       {lists::song_menu::AddSelection, lists::play_mode_menu::PlaySelected},
       {at16("d/b.mp3"), at16("m/x.mp3"), at16("d/b.mp3")},
       {3}},
      {"the folder from a list's row: its songs only, the first plays",
       {},
       3,
       {lists::song_menu::AddFolder, lists::subfolder_menu::NoSubfolders,
        lists::play_mode_menu::PlaySelected},
       {at16("d/a.ogg"), at16("d/b.mp3")},
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.entries.clear();
    host_.played.clear();
    fillPlaylist(2);
    for (int row : c.checked) checkRow(row);
    tapRow(c.activated);
    for (int row : c.chain) choose(row);
    EXPECT_EQ(std::vector<std::u16string>(host_.entries.begin() + 2, host_.entries.end()), c.added);
    EXPECT_EQ(host_.played, c.played);
    EXPECT_FALSE(lists::listMenuOpen());
  }

  // The playlist's limit holds for a list as for songs.
  host_.entries.clear();
  // One old entry and a limit of 3 leave room for two, so only mix[0] and mix[1] go in.
  host_.limit = 3;
  fillPlaylist(1);
  tapRow(3);
  chooseChain({lists::song_menu::AddSong, lists::play_mode_menu::ContinueCurrent});
  EXPECT_EQ(host_.entries, (std::vector<std::u16string>{u"/old/0.mp3", mix[0], mix[1]}));
}

TEST_F(MediaBrowserTest, HostilePlaylistFilesAddOnlyWhatTheyNameThatPlays) {
  make({"d/a.mp3"});
  writeBytes(at("d/big.m3u"), Bytes(10u << 20, 'a'));  // 10 MB without a line break
  writeBytes(at("d/self.m3u8"), bytesOf("self.m3u8\nloop.m3u\n"));
  writeBytes(at("d/loop.m3u"), bytesOf("self.m3u8\nloop.m3u\n"));
  // The 8000-character first line is over the line limit and is dropped, leaving a.mp3.
  writeBytes(at("d/long.m3u"), bytesOf(std::string(8000, 'x') + ".mp3\na.mp3\n"));
  // Past 64 KiB nothing is read, and the line the limit cuts is not taken: cut,
  // "../e/ab.mp3x" would name a song.
  make({"e/ab.mp3"});
  // The head is 6 + (kMaxListFileBytes - 18) + 1 = kMaxListFileBytes - 11 bytes long. The next
  // line's first 11 bytes, "../e/ab.mp3", end exactly at the limit, so only a dropped cut line
  // keeps that song out.
  const std::string head = "a.mp3\n" + std::string(lists::kMaxListFileBytes - 18, '#') + "\n";
  writeBytes(at("d/tail.m3u"), bytesOf(head + "../e/ab.mp3x\n../e/ab.mp3\n"));
  ASSERT_EQ(::mkfifo(at("d/pipe.m3u").c_str(), 0600), 0);
  start("d/");
  openBrowser();
  // The pipe list is not listed. self.m3u8 and loop.m3u name only lists, which add nothing, so a
  // list in a list is not followed.
  EXPECT_EQ(texts(), (std::vector<std::u16string>{u"a.mp3", u"big.m3u", u"long.m3u", u"loop.m3u",
                                                  u"self.m3u8", u"tail.m3u"}));
  struct Case {
    int row;
    size_t added;
  };
  for (const Case& c : std::vector<Case>{{1, 0}, {2, 1}, {3, 0}, {4, 0}, {5, 1}}) {
    SCOPED_TRACE(util::toUtf8(texts()[static_cast<size_t>(c.row)]));
    host_.entries.clear();
    tapRow(c.row);
    chooseChain({lists::song_menu::AddSong, lists::play_mode_menu::ContinueCurrent});
    ASSERT_EQ(host_.entries.size(), c.added);
    if (c.added) {
      EXPECT_EQ(host_.entries[0], at16("d/a.mp3"));
    }
  }
}

TEST_F(MediaBrowserTest, SavedAsM3u8AndAddedBackThePlaylistIsTheSame) {
  make({"d/s/1.mp3", "d/2.ogg", "e/3.mp3", "d/\xFF.mp3"});
  start("d/");
  openBrowser();
  host_.entries = {at16("e/3.mp3"), at16("d/s/1.mp3"), at16("d/\xFF.mp3"), at16("d/2.ogg"),
                   at16("e/3.mp3")};
  const std::vector<std::u16string> saved = host_.entries;
  // Goes to the editor, opens Options, saves, and comes back to the browser, so each save ends
  // with the folder relisted.
  const auto save = [&](const std::u16string& typed) {
    host_.typedName = typed;
    host_.asked.clear();
    softKey(kRightCommand);  // to the editor
    softKey(kLeftCommand);   // Options
    choose(lists::editor_options_menu::SaveAsM3u8);
    EXPECT_FALSE(lists::listMenuOpen());
    softKey(kRightCommand);  // back to the browser
  };

  save(u"Mix");
  EXPECT_EQ(host_.asked, std::vector<std::u16string>{u"name"});
  // The name is given without ".m3u8" and gets it added; the new file is listed right away.
  ASSERT_EQ(texts().back(), u"Mix.m3u8");  // listed at once
  host_.entries.clear();
  tapRow(rows().count() - 1);
  chooseChain({lists::song_menu::AddSong, lists::play_mode_menu::ContinueCurrent});
  // The duplicate, the 0xFF name and the subfolder entry all come back in order.
  EXPECT_EQ(host_.entries, saved);

  // An existing file is replaced only after a Yes; an empty name is refused.
  struct Case {
    const char* name;
    std::u16string typed;
    bool confirmed, yes;
    std::vector<std::u16string> asked;
    size_t entriesInFile;
  };
  // A typed "Mix.m3u8" keeps its one extension, and the question then names the existing file.
  const std::vector<Case> cases = {
      {"No keeps the file",
       u"Mix.m3u8",
       true,
       false,
       {u"name", lists::replaceQuestion(u"Mix.m3u8")},
       5},
      {"Done in the dialog", u"Mix", false, true, {u"name"}, 5},
      {"empty name", u"", true, true, {u"name", std::u16string(lists::kEmptyPlaylistNameText)}, 5},
      {"a folder in the name",
       u"s/x",
       true,
       true,
       {u"name", std::u16string(lists::kBadPlaylistNameText)},
       5},
      {"Yes replaces it", u"Mix", true, true, {u"name", lists::replaceQuestion(u"Mix.m3u8")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.entries = {at16("d/2.ogg")};
    host_.nameConfirmed = c.confirmed;
    host_.answerYes = c.yes;
    save(c.typed);
    EXPECT_EQ(host_.asked, c.asked);
    // Reading the file back shows whether it was replaced: 5 entries is the first save, 1 is the
    // replacement.
    EXPECT_EQ(lists::readListFile(at16("d/Mix.m3u8"), {u"*.mp3", u"*.ogg"}).size(),
              c.entriesInFile);
  }
  EXPECT_EQ(texts().back(), u"Mix.m3u8");
  EXPECT_FALSE(fs::exists(at("d/Mix.m3u8.m3u8")));
}

// ---- Trees and limits ----

TEST_F(MediaBrowserTest, ASymbolicLinkLoopIsWalkedOncePerRealFolder) {
  make({"t/a/1.mp3", "t/a/b/2.mp3", "t/c/3.mp3"});
  // "up" leads back to the top, "twin" is a second way into b, and "via" reaches the top through
  // up. Each real folder must still be walked only once.
  fs::create_directory_symlink(at("t"), at("t/a/b/up"));    // back to the top
  fs::create_directory_symlink(at("t/a/b"), at("t/twin"));  // a second way into b
  fs::create_directory_symlink(at("t/a/b/up"), at("t/c/via"));
  start("t/");
  browser_.addFolderTree(browser_.currentFolder());
  std::vector<std::u16string> names;
  for (const auto& entry : host_.entries) names.push_back(util::fileNameOfPath(entry));
  // Sorted because only which songs are added is checked here, not their order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"1.mp3", u"2.mp3", u"3.mp3"}));
}

TEST_F(MediaBrowserTest, ThePlaylistStopsSilentlyAtItsLimitForEveryWayOfAdding) {
  make({"d/s1.mp3", "d/s2.mp3", "d/s3.mp3", "d/sub/s4.mp3", "o/A/x.mp3", "o/A/y.mp3"});
  using namespace lists;
  struct Case {
    const char* name;
    std::string folder;
    std::vector<int> checked;
    int activated;
    std::vector<int> chain;
    size_t added;
    std::vector<int32_t> played;
  };
  // Room for two more entries.
  const std::vector<Case> cases = {
      {"song", "d/", {}, 3, {song_menu::AddSong, play_mode_menu::PlaySelected}, 1, {1}},
      {"folder, first songs fit",
       "d/",
       {},
       1,
       {song_menu::AddFolder, subfolder_menu::NoSubfolders, play_mode_menu::PlaySelected},
       2,
       {1}},
      {"folder, the song does not fit",
       "d/",
       {},
       3,
       {song_menu::AddFolder, subfolder_menu::NoSubfolders, play_mode_menu::PlaySelected},
       2,
       {}},
      {"tree",
       "d/",
       {},
       3,
       {song_menu::AddFolder, subfolder_menu::WithSubfolders, play_mode_menu::AddAsNext},
       2,
       {}},
      {"selection",
       "d/",
       {0, 1, 2, 3},
       3,
       {song_menu::AddSelection, play_mode_menu::PlaySelected},
       2,
       {1}},
      {"folder options tree", "o/", {}, 1, {folder_options_menu::AddSubfolders}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.entries.clear();
    host_.played.clear();
    host_.current = 0;
    fillPlaylist(1);
    // Set after fillPlaylist; one old entry out of 3 leaves room for two.
    host_.limit = 3;
    browser_.setCurrentFolder(at16(c.folder));
    browser_.initialise({u"*.mp3"});
    openBrowser();
    for (int row : c.checked) checkRow(row);
    tapRow(c.activated);
    for (int row : c.chain) choose(row);
    EXPECT_EQ(host_.entries.size(), 1 + c.added);
    EXPECT_EQ(host_.played, c.played);
    // The current index stays inside the list even when the activated song was never added.
    EXPECT_LT(host_.current, 3);
    EXPECT_FALSE(lists::listMenuOpen());
    // The extra check runs only for cases that filled the playlist from d.
    if (c.folder != "d/" || c.added < 2) continue;
    // Full: one more song adds and plays nothing.
    host_.played.clear();
    tapRow(c.activated);
    chooseChain({song_menu::AddSong, play_mode_menu::PlaySelected});
    EXPECT_EQ(host_.entries.size(), 3u);
    EXPECT_TRUE(host_.played.empty());
  }
}

// ---- The picture ----

std::string rendersDir() {
  // Images go under the build folder, made here if it is missing.
  const std::string dir = buildDir() + "/list-renders";
  fs::create_directories(dir);
  return dir;
}

TEST_F(MediaBrowserTest, ScreenshotOfAFolder) {
  make({"music/Band/", "music/Live/", "music/01 Intro.mp3", "music/02 Song.ogg",
        "music/03 Outro.wav"});
  start("music/");
  openBrowser();
  // Row 3 is "02 Song.ogg", after the two folders and "01 Intro.mp3".
  checkRow(3);
  tap(120, 10);            // no selection
  key(platform::KeyDown);  // the first folder
  ASSERT_TRUE(platform::saveScreenPng(rendersDir() + "/media-browser.png"));
  const int nav = platform::navigationBarHeight();
  const auto screen = [&](int x, int y) {
    // Reads are shifted down by the navigation bar. A pixel off the screen returns the marker
    // colour {1, 2, 3}, which fails every comparison below.
    return platform::composedScreen().pixel(x, nav + y).value_or(platform::Colour{1, 2, 3});
  };
  // Centres the icon vertically in its row; the +7 offsets below sample a point inside it.
  const int iconTop = (kR - kIcon) / 2;
  EXPECT_EQ(screen(2, 2), colourOf(lc::Title));
  EXPECT_EQ(screen(120, kT0 + 10), colourOf(lc::Selected));  // row 0 selected
  // Folder rows carry the arrow (icon 2, a blue square) at the right end.
  EXPECT_EQ(screen(kW - kIcon - 4 + 7, kT0 + kR + iconTop + 7),
            platform::unpack565(platform::pixel555To565(kBlue555)));
  // Song rows do not.
  EXPECT_EQ(screen(kW - kIcon - 4 + 7, kT0 + 2 * kR + iconTop + 7), colourOf(lc::Background));
  EXPECT_EQ(screen(3, kT0 + 3 * kR + 3), colourOf(lc::Check));  // the checked song
  // Row 4 is unchecked, so its check column shows the plain icon-column colour.
  EXPECT_EQ(screen(3, kT0 + 4 * kR + 3), colourOf(lc::IconColumn));
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Up");
}

}  // namespace

// The media browser inside the main window: the three ways to open it, the
// folder kept in the settings, the real playlist and Player behind its menus,
// FLAC and Opus files through their plug-ins, and the face refreshed when it
// closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/main_menu.h"
#include "app/main_window_harness.h"
#include "face/track_name.h"
#include "lists/browser_menus.h"
#include "lists/list_window.h"
#include "lists/media_browser.h"
#include "support/fixtures.h"

using namespace qv;
using namespace qv::test;
using face::Indicator;
namespace fs = std::filesystem;

namespace {

// Each test starts with a music folder that holds a song and a subfolder Sub with another song,
// plus settings that point the browser at that folder and put the library on the left soft key.
class MainWindowBrowserTest : public MainWindowHarness {
 protected:
  void SetUp() override {
    MainWindowHarness::SetUp();
    fs::create_directories(folder_.path() + "music/Sub");
    writeSong(folder_.path() + "music/Band D - Fourth.wav");
    writeSong(folder_.path() + "music/Sub/Band E - Fifth.wav");
    app::AppSettings settings;
    settings.browserFolder = folder_.path16() + u"music/";
    settings.leftSoftKeyAction = static_cast<int32_t>(app::SoftKeyAction::Library);
    writeSettings(settings);
  }

  // The browser's state as the main window keeps it: whether its window is open, its title, rows
  // and highlight.
  const lists::BrowserState& state() const { return window_->browser().state(); }
  void listKey(uint32_t code) {
    platform::sendMessage(lists::listWindow(), platform::MsgKeyDown, code);
    platform::pumpMessages();
  }
  // Moves the highlight from none to row and presses the action key.
  void activate(int row) {
    // The highlight starts on no row, so row + 1 presses of KeyDown are needed to reach the given
    // row.
    for (int i = 0; i <= row; ++i) listKey(platform::KeyDown);
    listKey(platform::KeyAction);
  }
  void listSoftKey(uint32_t command) {
    platform::sendMessage(lists::listWindow(), platform::MsgCommand,
                          platform::packCommand(command));
    platform::pumpMessages();
  }
  void closeBrowser() {
    platform::destroyWindow(lists::listWindow());
    platform::pumpMessages();
  }
};

TEST_F(MainWindowBrowserTest, OpensFromTheMenuRowTheSkinCommandAndTheLibrarySoftKey) {
  ASSERT_TRUE(start());
  EXPECT_EQ(window_->browser().currentFolder(), folder_.path16() + u"music/");
  // All three ways must open the browser in the folder saved in the settings; the browser is
  // closed after each way, so the next one starts from a closed state.
  const std::vector<std::function<void()>> ways = {
      [&] { window_->runCommand(static_cast<int32_t>(skin::Command::OpenBrowser)); },
      [&] {
        softKey(app::kRightSoftKeyCommand);  // the menu; its first row is "Media browser"
        key(platform::KeyDown);
        key(platform::KeyAction);
      },
      [&] { softKey(app::kLeftSoftKeyCommand); },
  };
  for (size_t i = 0; i < ways.size(); ++i) {
    SCOPED_TRACE(i);
    ways[i]();
    ASSERT_NE(lists::listWindow(), platform::kNoWindow);
    EXPECT_TRUE(state().windowOpen);
    EXPECT_EQ(platform::caption(lists::listWindow()), lists::kBrowserCaption);
    EXPECT_EQ(state().browser.title, folder_.path16() + u"music/");
    closeBrowser();
    EXPECT_FALSE(state().windowOpen);
  }
}

// A first start (no settings file) opens the browser in the user's music
// folder; Up climbs from there to the root folder, which lists its folders
// and keeps the browser there.
TEST_F(MainWindowBrowserTest, AFirstStartOpensTheMusicFolderAndUpReachesTheRoot) {
  // Without a settings file the start counts as a first start, so the browser opens in
  // firstBrowserFolder_ instead of a saved folder.
  fs::remove(folder_.path() + "config.dat");
  fs::create_directories(folder_.path() + "home/Music");
  writeSong(folder_.path() + "home/Music/Band F - Sixth.wav");
  firstBrowserFolder_ = folder_.path16() + u"home/Music/";
  ASSERT_TRUE(start());
  window_->runCommand(static_cast<int32_t>(skin::Command::OpenBrowser));
  ASSERT_NE(lists::listWindow(), platform::kNoWindow);
  EXPECT_EQ(state().browser.title, firstBrowserFolder_);
  ASSERT_EQ(state().browser.count(), 1);
  EXPECT_EQ(state().browser.items[0].text, u"Band F - Sixth.wav");

  // One Up for each folder in the path, and one more at the root.
  const auto depth = std::count(firstBrowserFolder_.begin(), firstBrowserFolder_.end(), u'/') - 1;
  std::u16string folder = firstBrowserFolder_;
  for (int i = 0; i < depth; ++i) {
    listSoftKey(app::kBrowseLeftCommand);  // Up
    // The search starts before the trailing '/', so "/x/y/" is cut to "/x/", the folder that Up is
    // expected to show.
    folder.erase(folder.find_last_of(u'/', folder.size() - 2) + 1);
    ASSERT_EQ(state().browser.title, folder);
  }
  ASSERT_EQ(folder, u"/");
  // The first folder name of the path, e.g. "x" from "/x/y/", which the root listing must contain.
  const std::u16string top = firstBrowserFolder_.substr(1, firstBrowserFolder_.find(u'/', 1) - 1);
  const auto listed = [&] {
    const auto& items = state().browser.items;
    return std::any_of(items.begin(), items.end(),
                       [&](const auto& row) { return row.text == top; });
  };
  EXPECT_TRUE(listed()) << "the root does not list the folder the path starts with";
  // One more Up at the root must leave the title at "/" and keep the same rows.
  listSoftKey(app::kBrowseLeftCommand);
  EXPECT_EQ(state().browser.title, u"/");
  EXPECT_TRUE(listed());
  closeBrowser();
  EXPECT_EQ(window_->browser().currentFolder(), u"/");
}

TEST_F(MainWindowBrowserTest, AddAsNextPlaysAfterTheCurrentSongAndTheFaceShowsItOnClosing) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  window_->runCommand(static_cast<int32_t>(skin::Command::OpenBrowser));
  // Two KeyDown presses take the highlight from none to row 1.
  activate(1);  // Sub is row 0, the song row 1
  ASSERT_TRUE(lists::listMenuOpen());
  listKey(platform::KeyDown);  // "Add song to playlist"
  listKey(platform::KeyAction);
  listKey(platform::KeyDown);
  listKey(platform::KeyDown);  // "Add as next song"
  listKey(platform::KeyAction);
  app::PlaylistControl& control = *window_->playlist();
  ASSERT_EQ(control.playlist().count(), 4);
  // The harness playlist holds three entries, so the added song becomes the fourth (index 3). It
  // becomes the current entry, while the song that is playing stays at index 0.
  EXPECT_EQ(control.playlist().entry(3), folder_.path16() + u"music/Band D - Fourth.wav");
  EXPECT_EQ(control.playlist().current(), 3);
  EXPECT_EQ(control.playingIndex(), 0);
  EXPECT_EQ(window_->playerState(), engine::PlayerState::Playing);
  closeBrowser();
  EXPECT_EQ(text(face::TextSlot::TitleText), u"Fourth");
  EXPECT_TRUE(indicator(Indicator::AtLast));
  EXPECT_FALSE(indicator(Indicator::AtFirst));
  EXPECT_FALSE(indicator(Indicator::Playing));
}

TEST_F(MainWindowBrowserTest, ClosingTheBrowserRefreshesWhatTheFaceShows) {
  app::savePlaylist(folder_.path16(), app::Playlist());
  ASSERT_TRUE(start());
  EXPECT_EQ(text(face::TextSlot::TitleText), face::kEmptyPlaylistTitle);
  window_->runCommand(static_cast<int32_t>(skin::Command::OpenBrowser));
  activate(1);
  listKey(platform::KeyDown);
  listKey(platform::KeyAction);  // "Add song to playlist"
  for (int i = 0; i < 3; ++i) listKey(platform::KeyDown);
  listKey(platform::KeyAction);  // "Continue current song"
  EXPECT_EQ(window_->playlist()->playlist().count(), 1);
  // The face shows the new entry only once the browser window closes.
  EXPECT_EQ(text(face::TextSlot::TitleText), face::kEmptyPlaylistTitle);  // not yet
  closeBrowser();
  EXPECT_EQ(text(face::TextSlot::TitleText), u"Fourth");
  EXPECT_EQ(text(face::TextSlot::ArtistText), u"Band D");
  EXPECT_TRUE(indicator(Indicator::AtFirst));
  EXPECT_TRUE(indicator(Indicator::AtLast));
}

TEST_F(MainWindowBrowserTest, FlacAndOpusFilesAreListedAndPlayedThroughTheirPlugins) {
  struct Case {
    const char* plugin;
    const char* fixture;
    const char* name;
    int row;  // in the browser's list
    int32_t sampleRate;
  };
  // The rows are the folder Sub first, then the songs in name order, so the FLAC file is row 2 and
  // the Opus file row 3.
  const Case cases[] = {
      {"flac.so", "flac_16bit_stereo_44k.flac", "Band F - Sixth.FLAC", 2, 44100},
      {"opus.so", "opus_stereo_48k.opus", "Band G - Seventh.Opus", 3, 48000},
  };
  for (const Case& c : cases) {
    // The plug-ins are looked up next to the test program, so they must have been built there.
    ASSERT_TRUE(fs::exists(programDir() + "/" + c.plugin));
    fs::copy_file(fixturePath(c.fixture), folder_.path() + "music/" + c.name);
  }
  pluginFolder_ = util::fromUtf8(programDir() + "/");
  // A file that is not a song must not show up among the rows checked below.
  std::ofstream(folder_.path() + "music/cover.jpg") << "not a song";
  ASSERT_TRUE(start());
  // The three harness entries come first, so the first added song plays at index 3 and the second
  // at index 4.
  int32_t playing = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (lists::listWindow()) closeBrowser();
    window_->runCommand(static_cast<int32_t>(skin::Command::OpenBrowser));
    std::vector<std::u16string> rows;
    for (const auto& item : state().browser.items) rows.push_back(item.text);
    EXPECT_EQ(rows,
              (std::vector<std::u16string>{u"Sub", u"Band D - Fourth.wav", u"Band F - Sixth.FLAC",
                                           u"Band G - Seventh.Opus"}));
    // The highlight stays where it was after the previous case, so the loop moves it only the rows
    // still needed to reach c.row.
    for (int row = state().browser.selected; row < c.row; ++row) listKey(platform::KeyDown);
    listKey(platform::KeyAction);  // the song (the highlight stays where it was)
    listKey(platform::KeyDown);
    listKey(platform::KeyAction);  // "Add song to playlist"
    listKey(platform::KeyDown);
    listKey(platform::KeyAction);  // "Play selected song"
    EXPECT_EQ(window_->playlist()->playingIndex(), playing);
    EXPECT_EQ(window_->playlist()->playlist().entry(playing++),
              folder_.path16() + u"music/" + util::fromUtf8(c.name));
    EXPECT_TRUE(pumpUntil([&] { return window_->playerState() == engine::PlayerState::Playing; }));
    EXPECT_EQ(window_->player()->kind(), engine::SourceKind::Plugin);
    EXPECT_EQ(window_->player()->streamInfo().sampleRate, c.sampleRate);
  }
}

TEST_F(MainWindowBrowserTest, ThePlaylistStopsAtItsLimit) {
  ASSERT_TRUE(start());
  app::PlaylistControl& control = *window_->playlist();
  // One place is left below the limit, so only the folder's own song fits; the song from Sub,
  // which "Add subfolders" would add, finds no room.
  std::vector<std::u16string> many(app::kMaxPlaylistEntries - 1, u"/x.wav");
  control.replaceEntries(many, 0, control.playingIndex());
  window_->runCommand(static_cast<int32_t>(skin::Command::OpenBrowser));
  activate(1);  // the song
  listKey(platform::KeyDown);
  listKey(platform::KeyDown);
  listKey(platform::KeyAction);  // "Add folder to playlist"
  listKey(platform::KeyDown);
  listKey(platform::KeyDown);
  listKey(platform::KeyAction);  // "Add subfolders"
  listKey(platform::KeyDown);
  listKey(platform::KeyAction);  // "Play selected song"
  EXPECT_EQ(control.playlist().count(), app::kMaxPlaylistEntries);
  EXPECT_EQ(control.playlist().entry(app::kMaxPlaylistEntries - 1),
            folder_.path16() + u"music/Band D - Fourth.wav");
  EXPECT_EQ(control.playingIndex(), app::kMaxPlaylistEntries - 1);
  // Playing the selected song also closes the menu.
  EXPECT_FALSE(lists::listMenuOpen());
}

}  // namespace

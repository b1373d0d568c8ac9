// The playlist editor inside the main window, on the real playlist with a
// real Player playing WAV songs: deletions, moves and check marks keep the
// current and the playing entry on their songs, playback stops only when the
// playing entry goes, the rows' icons follow the Player, and the album art
// follows the current entry.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/playlist/playlist_file.h"
#include "lists/editor_menus.h"
#include "lists/list_window.h"
#include "lists/list_window_fixture.h"
#include "lists/media_browser.h"
#include "lists/playlist_editor.h"
#include "main_window_harness.h"
#include "platform/screen/ui_automation.h"
#include "support/fixtures.h"
#include "support/jpeg_builder.h"
#include "util/path.h"
#include "util/text.h"

using namespace qv;
using namespace qv::test;
namespace fs = std::filesystem;
namespace row = lists::editor_row;

namespace {

// The menu panel of the 240 x 268 face: P = (12, 13)-(228, 254).
constexpr int kPanelLeft = kW / 20;
constexpr int kPanelTop = kH / 20;

constexpr uint16_t rgb555(int r, int g, int b) {
  return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

// The inner square of each icon the editor shows has a colour of its own.
constexpr uint16_t kPlainIcon = rgb555(128, 128, 128);
constexpr uint16_t kPlayingIcon = rgb555(0, 248, 0);
constexpr uint16_t kCurrentIcon = rgb555(248, 248, 0);
constexpr uint16_t kBeforeIcon = rgb555(0, 128, 248);
constexpr uint16_t kAfterIcon = rgb555(248, 128, 0);
constexpr uint16_t kSwapIcon = rgb555(128, 0, 248);
constexpr uint16_t kCancelIcon = rgb555(248, 0, 0);
constexpr uint16_t kCloseIcon = rgb555(0, 248, 248);
constexpr uint16_t kOtherIcon = rgb555(248, 248, 248);

uint16_t iconColour(int32_t index) {
  namespace icon = skin::icon;
  switch (index) {
    case icon::PlainEntry:
      return kPlainIcon;
    case icon::PlayingEntry:
      return kPlayingIcon;
    case icon::CurrentEntry:
      return kCurrentIcon;
    case icon::MoveBefore:
      return kBeforeIcon;
    case icon::MoveAfter:
      return kAfterIcon;
    case icon::Swap:
      return kSwapIcon;
    case icon::CancelMove:
      return kCancelIcon;
    case icon::CloseMenu:
      return kCloseIcon;
    default:
      return kOtherIcon;
  }
}

// What a 5-5-5 icon pixel shows as on the screen.
platform::Colour shown555(uint16_t pixel) {
  return platform::unpack565(platform::pixel555To565(pixel));
}

// The list window's skin of the list tests with every icon and an art box.
skin::SkinFile editorSkinFile() {
  skin::SkinFile file = listSkinFile();
  file.icons.clear();
  for (int32_t i = 0; i < skin::icon::Count; ++i) file.icons.push_back(iconPicture(iconColour(i)));
  file.elements.push_back({4, {}, {200, 200, 20, 20, 0}});
  return file;
}

constexpr platform::Point kInArtBox{210, 210};
constexpr platform::Colour kRed{220, 20, 20};

bool near(std::optional<platform::Colour> a, platform::Colour b) {
  return a && std::abs(a->r - b.r) <= 12 && std::abs(a->g - b.g) <= 12 &&
         std::abs(a->b - b.b) <= 12;
}

// Five songs A to E in the playlist, the first one current.
class EditorWindow : public MainWindowHarness {
 protected:
  void SetUp() override {
    MainWindowHarness::SetUp();
    for (const char* name : {"Band D - Fourth.wav", "Band E - Fifth.wav"}) {
      writeSong(folder_.path() + name);
      songs_.push_back(folder_.path16() + util::fromUtf8(name));
    }
    app::savePlaylist(folder_.path16(), app::Playlist(songs_, 0));
    writeBytes(folder_.path() + "skins/default-240-320.sk2", skin::writeSkinFile(editorSkinFile()));
  }

  app::PlaylistControl& control() { return *window_->playlist(); }
  const lists::BrowserState& state() const { return window_->browser().state(); }
  const lists::EditorState& editorState() const { return window_->browser().editorState(); }
  const lists::ListModel& rows() const { return editorState().rows; }

  // The playlist as the letters of its songs ("Band X - ...").
  std::string order() {
    std::string letters;
    for (const std::u16string& path : control().playlist().entries())
      letters += static_cast<char>(util::fileNameOfPath(path).at(5));
    return letters;
  }
  std::vector<std::u16string> songsOf(const std::string& letters) const {
    std::vector<std::u16string> paths;
    for (char letter : letters) paths.push_back(songs_.at(static_cast<size_t>(letter - 'A')));
    return paths;
  }
  std::vector<int32_t> icons() const {
    std::vector<int32_t> out;
    for (const lists::ListItem& item : rows().items) out.push_back(item.icon);
    return out;
  }
  // The icons of rows: 27 for the playing one, 28 for the current, 26 else.
  static std::vector<int32_t> marks(size_t count, int32_t current, int32_t playing) {
    std::vector<int32_t> out(count, row::Plain);
    if (current >= 0 && static_cast<size_t>(current) < count) out[current] = row::Current;
    if (playing >= 0 && static_cast<size_t>(playing) < count) out[playing] = row::Playing;
    return out;
  }

  // A fresh playlist of the letters, stopped; then the playing entry (-1:
  // none) is started and reported, and current is made current.
  void setUpPlaylist(const std::string& letters, int32_t current, int32_t playing) {
    if (window_->player()->state() != engine::PlayerState::Stopped ||
        window_->playerState() != engine::PlayerState::Stopped) {
      control().stopForRemoval();
      ASSERT_TRUE(
          pumpUntil([&] { return window_->playerState() == engine::PlayerState::Stopped; }));
    }
    control().replaceEntries(songsOf(letters), 0, -1);
    if (playing >= 0) {
      ASSERT_TRUE(control().playEntryAt(playing));
      ASSERT_TRUE(
          pumpUntil([&] { return window_->playerState() == engine::PlayerState::Playing; }));
    }
    control().setCurrent(current);
  }

  void openEditor() {
    window_->runCommand(static_cast<int32_t>(skin::Command::OpenBrowser));
    if (!state().editorView) listSoftKey(app::kBrowseRightCommand);
    ASSERT_TRUE(state().editorView);
    ASSERT_EQ(lists::listWindow(), state().window);
  }
  void closeEditor() {
    platform::destroyWindow(lists::listWindow());
    platform::pumpMessages();
  }

  void listSend(uint32_t message, uintptr_t first = 0, intptr_t second = 0) {
    platform::sendMessage(lists::listWindow(), message, first, second);
    platform::pumpMessages();
  }
  void listSoftKey(uint32_t command) {
    listSend(platform::MsgCommand, platform::packCommand(command));
  }
  void listTap(int x, int y) {
    listSend(platform::MsgStylusDown, 0, platform::packPoint(x, y));
    listSend(platform::MsgStylusUp, 0, platform::packPoint(x, y));
  }
  // Taps of the unscrolled list and of the menu panel.
  void activateRow(int index) { listTap(120, kT0 + kR * index + kR / 2); }
  void checkRow(int index) { listTap(5, kT0 + kR * index + kR / 2); }
  void choose(int menuRow) { listTap(120, kPanelTop + kR * menuRow + kR / 2); }
  void entryAction(int index, int menuRow) {
    activateRow(index);
    ASSERT_EQ(editorState().menu, lists::EditorMenu::Entry);
    choose(menuRow);
  }

  // The playing song goes on: reported playing, and not started again.
  void expectStillPlaying(int32_t positionBefore) {
    pumpUntil([] { return false; }, 60);
    EXPECT_EQ(window_->playerState(), engine::PlayerState::Playing);
    EXPECT_GE(window_->player()->position(), positionBefore);
  }
  // Stopped for good: the stop is reported and nothing else is started.
  void expectStoppedForGood() {
    EXPECT_EQ(control().playingIndex(), -1);
    EXPECT_TRUE(pumpUntil([&] { return window_->playerState() == engine::PlayerState::Stopped; }));
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(window_->playerState(), engine::PlayerState::Stopped);
    EXPECT_EQ(control().playingIndex(), -1);
    EXPECT_FALSE(indicator(face::Indicator::Playing));
  }
  // Lets the playing song get on a little, so a restart would show.
  int32_t playedAWhile() {
    pumpUntil([&] { return window_->player()->position() >= 150; });
    return window_->player()->position();
  }
};

TEST_F(EditorWindow, TheEditorListsFileNamesWithTheCurrentAndThePlayingEntryMarked) {
  ASSERT_TRUE(start());
  setUpPlaylist("ABCDE", 3, 1);
  openEditor();
  EXPECT_EQ(rows().title, u"Playlist");
  EXPECT_TRUE(rows().checkable);
  ASSERT_EQ(rows().count(), 5);
  EXPECT_EQ(rows().items[0].text, u"Band A - First.wav");
  EXPECT_EQ(rows().items[4].text, u"Band E - Fifth.wav");
  EXPECT_EQ(icons(), marks(5, 3, 1));
  EXPECT_EQ(platform::caption(lists::listWindow()), lists::kEditorCaption);
}

// A playlist file may hold entries as long as 65 535 units: the editor shows
// a 16 000-unit one shortened, painted at once, and the playlist keeps it whole.
TEST_F(EditorWindow, AVeryLongEntryShowsShortenedAndIsKeptWhole) {
  ASSERT_TRUE(start());
  std::u16string name;
  while (name.size() < 16000) name += u"long name ";
  const std::u16string entry = u"/music/" + name + u".mp3";
  control().replaceEntries({songs_[0], entry}, 0, -1);
  const auto begin = std::chrono::steady_clock::now();
  openEditor();
  platform::updateWindow(lists::listWindow());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_LT(ms, 300.0);
  ASSERT_EQ(rows().count(), 2);
  EXPECT_EQ(rows().items[1].text.size(), util::kShownNameUnits);
  EXPECT_TRUE(rows().items[1].text.starts_with(u"long name long name "));
  ASSERT_EQ(control().playlist().entries().size(), 2u);
  EXPECT_EQ(control().playlist().entries()[1], entry);
}

// The rows removed by "Delete selected item" and what is left playing.
TEST_F(EditorWindow, DeletingAnEntryKeepsTheCurrentAndThePlayingSong) {
  ASSERT_TRUE(start());
  struct Case {
    const char* what;
    std::string letters;
    int32_t current, playing, deleted;
    std::string order;
    int32_t newCurrent, newPlaying;  // -1: stopped for good
  };
  const std::vector<Case> cases = {
      {"the current entry, the last", "ABC", 2, -1, 2, "AB", 0, -1},
      {"the only entry, playing", "A", 0, 0, 0, "", 0, -1},
      {"one before the playing entry", "ABC", 2, 2, 0, "BC", 1, 1},
      {"one after the playing and current entry", "ABC", 0, 0, 2, "AB", 0, 0},
      {"the playing entry, not current", "ABCD", 3, 1, 1, "ACD", 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setUpPlaylist(c.letters, c.current, c.playing);
    const int32_t position = c.playing >= 0 ? playedAWhile() : 0;
    openEditor();
    entryAction(c.deleted, lists::entry_menu::Delete);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(control().playlist().current(), c.newCurrent);
    EXPECT_EQ(control().playingIndex(), c.newPlaying);
    EXPECT_FALSE(lists::listMenuOpen());
    if (c.newPlaying >= 0)
      expectStillPlaying(position);
    else if (c.playing >= 0)
      expectStoppedForGood();
    EXPECT_EQ(icons(), marks(c.order.size(), c.newCurrent, c.newPlaying));
    closeEditor();
  }
}

// B is moved; current and playingIndex follow their songs.
TEST_F(EditorWindow, MovingAnEntryKeepsTheCurrentAndThePlayingSongAndPlaybackGoesOn) {
  ASSERT_TRUE(start());
  struct Case {
    int32_t target;
    int32_t menuRow;
    std::string order;
  };
  const std::vector<Case> cases = {
      {4, lists::move_menu::Before, "ACDBE"}, {4, lists::move_menu::After, "ACDEB"},
      {0, lists::move_menu::Before, "BACDE"}, {3, lists::move_menu::Swap, "ADCBE"},
      {2, lists::move_menu::After, "ACBDE"},
  };
  struct Marks {
    char current, playing;
  };
  const std::vector<Marks> runs = {{'C', 'B'}, {'B', 'D'}, {'E', 'A'}};
  for (const Case& c : cases) {
    for (const Marks& m : runs) {
      SCOPED_TRACE(c.order + " current " + m.current + " playing " + m.playing);
      setUpPlaylist("ABCDE", m.current - 'A', m.playing - 'A');
      const int32_t position = playedAWhile();
      openEditor();
      entryAction(1, lists::entry_menu::MoveTo);
      EXPECT_EQ(editorState().moveSource, 1);
      EXPECT_FALSE(lists::listMenuOpen());
      activateRow(c.target);
      ASSERT_EQ(editorState().menu, lists::EditorMenu::Move);
      choose(c.menuRow);
      EXPECT_EQ(order(), c.order);
      const auto current = static_cast<int32_t>(c.order.find(m.current));
      const auto playing = static_cast<int32_t>(c.order.find(m.playing));
      EXPECT_EQ(control().playlist().current(), current);
      EXPECT_EQ(control().playingIndex(), playing);
      EXPECT_EQ(editorState().moveSource, -1);
      EXPECT_FALSE(lists::listMenuOpen());
      EXPECT_EQ(icons(), marks(5, current, playing));
      expectStillPlaying(position);
      closeEditor();
    }
  }
}

TEST_F(EditorWindow, BeforeOrAfterTheMovedEntryItselfEndsTheMoveAndChangesNothing) {
  ASSERT_TRUE(start());
  for (const int32_t menuRow : {lists::move_menu::Before, lists::move_menu::After}) {
    SCOPED_TRACE(menuRow);
    setUpPlaylist("ABCDE", 2, 1);
    openEditor();
    entryAction(1, lists::entry_menu::MoveTo);
    // "Close menu" keeps the move pending: the next entry opens the move menu again.
    activateRow(1);
    choose(lists::move_menu::Close);
    EXPECT_EQ(editorState().moveSource, 1);
    activateRow(1);
    ASSERT_EQ(editorState().menu, lists::EditorMenu::Move);
    choose(menuRow);
    EXPECT_EQ(order(), "ABCDE");
    EXPECT_EQ(control().playlist().current(), 2);
    EXPECT_EQ(control().playingIndex(), 1);
    EXPECT_EQ(editorState().moveSource, -1);
    EXPECT_FALSE(lists::listMenuOpen());
    activateRow(1);  // no move pending: the entry menu
    EXPECT_EQ(editorState().menu, lists::EditorMenu::Entry);
    closeEditor();
  }
}

TEST_F(EditorWindow, CancelMoveAndReopeningTheWindowEndAPendingMove) {
  ASSERT_TRUE(start());
  openEditor();
  entryAction(0, lists::entry_menu::MoveTo);
  activateRow(3);
  choose(lists::move_menu::Cancel);
  EXPECT_EQ(editorState().moveSource, -1);
  EXPECT_EQ(order(), "ABCDE");
  entryAction(0, lists::entry_menu::MoveTo);
  closeEditor();
  openEditor();
  EXPECT_EQ(editorState().moveSource, -1);
  activateRow(3);
  EXPECT_EQ(editorState().menu, lists::EditorMenu::Entry);
}

// The check marks, "Delete checked items" and "Clear playlist".
TEST_F(EditorWindow, DeletingCheckedEntriesAndClearingKeepOrStopWhatPlays) {
  ASSERT_TRUE(start());
  struct Case {
    const char* what;
    int32_t current, playing;  // in ABCDE
    int32_t checkMenuRow;      // applied from row 0's entry menu first, -1 for none
    std::vector<int> taps;     // then these rows' check marks flip
    int32_t optionsRow;
    std::string order;
    int32_t newCurrent, newPlaying;
  };
  const std::vector<Case> cases = {
      {"the playing entry checked",
       3,
       1,
       -1,
       {1, 4},
       lists::editor_options_menu::DeleteChecked,
       "ACD",
       2,
       -1},
      {"the current entry checked",
       2,
       3,
       -1,
       {2},
       lists::editor_options_menu::DeleteChecked,
       "ABDE",
       0,
       2},
      {"nothing checked", 3, 1, -1, {}, lists::editor_options_menu::DeleteChecked, "ABCDE", 3, 1},
      {"all but the playing entry",
       4,
       2,
       lists::entry_menu::SelectAll,
       {2},
       lists::editor_options_menu::DeleteChecked,
       "C",
       0,
       0},
      {"inverted",
       1,
       1,
       lists::entry_menu::InvertSelection,
       {0, 2},
       lists::editor_options_menu::DeleteChecked,
       "AC",
       0,
       -1},
      {"checked, then none",
       0,
       0,
       lists::entry_menu::SelectNone,
       {},
       lists::editor_options_menu::DeleteChecked,
       "ABCDE",
       0,
       0},
      {"clear while playing", 2, 2, -1, {1}, lists::editor_options_menu::Clear, "", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setUpPlaylist("ABCDE", c.current, c.playing);
    const int32_t position = playedAWhile();
    openEditor();
    if (c.checkMenuRow == lists::entry_menu::SelectNone) checkRow(3);
    if (c.checkMenuRow >= 0) entryAction(0, c.checkMenuRow);
    for (const int tapped : c.taps) checkRow(tapped);
    listSoftKey(app::kBrowseLeftCommand);  // Options
    ASSERT_EQ(editorState().menu, lists::EditorMenu::Options);
    choose(c.optionsRow);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(control().playlist().current(), c.newCurrent);
    EXPECT_EQ(control().playingIndex(), c.newPlaying);
    EXPECT_FALSE(lists::listMenuOpen());
    for (const lists::ListItem& item : rows().items) EXPECT_FALSE(item.checked);
    if (c.newPlaying >= 0)
      expectStillPlaying(position);
    else
      expectStoppedForGood();
    EXPECT_EQ(icons(), marks(c.order.size(), c.newCurrent, c.newPlaying));
    closeEditor();
  }
}

// The row is marked as playing before the Player reports; its report then
// rebuilds the rows (the old current mark goes). An entry that cannot be
// opened is dropped and the rows shrink while the editor is shown.
TEST_F(EditorWindow, PlaySelectedItemMarksTheRowAtOnce) {
  ASSERT_TRUE(start());
  struct Case {
    const char* what;
    int32_t current, playing, chosen;
    bool missing;  // the chosen entry's file is gone
    std::vector<int32_t> atOnce;
    std::string order;
    int32_t newCurrent;
  };
  const std::vector<Case> cases = {
      {"nothing playing", 0, -1, 2, false, {28, 26, 27, 26, 26}, "ABCDE", 2},
      {"another one playing", 1, 1, 3, false, {26, 26, 26, 27, 26}, "ABCDE", 3},
      {"current apart from playing", 4, 0, 2, false, {26, 26, 27, 26, 28}, "ABCDE", 2},
      {"an unplayable entry", 0, -1, 1, true, {28, 27, 26, 26}, "ACDE", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setUpPlaylist("ABCDE", c.current, c.playing);
    if (c.missing) {
      std::vector<std::u16string> entries = control().playlist().entries();
      entries[1] = folder_.path16() + u"Band B - Gone.wav";
      control().replaceEntries(entries, c.current, control().playingIndex());
    }
    openEditor();
    activateRow(c.chosen);
    ASSERT_TRUE(lists::listMenuOpen());
    // Sent without pumping: the Player's reports wait in the queue.
    platform::sendMessage(lists::listWindow(), platform::MsgStylusDown, 0,
                          platform::packPoint(120, kPanelTop + kR / 2));
    platform::sendMessage(lists::listWindow(), platform::MsgStylusUp, 0,
                          platform::packPoint(120, kPanelTop + kR / 2));
    EXPECT_NE(window_->playerState(), engine::PlayerState::Starting);
    EXPECT_EQ(icons(), c.atOnce);
    EXPECT_FALSE(lists::listMenuOpen());
    EXPECT_EQ(control().playingIndex(), c.chosen);
    // The playing report rebuilds the rows.
    EXPECT_TRUE(pumpUntil([&] {
      return window_->playerState() == engine::PlayerState::Playing &&
             icons() == marks(c.order.size(), c.newCurrent, c.chosen);
    }));
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(control().playlist().current(), c.newCurrent);
    closeEditor();
  }
}

TEST_F(EditorWindow, SetSelectedItemAsNextMovesTheCurrentMarkAndTheSongPlaysOn) {
  ASSERT_TRUE(start());
  setUpPlaylist("ABCDE", 1, 1);
  const int32_t position = playedAWhile();
  openEditor();
  entryAction(3, lists::entry_menu::SetAsNext);
  EXPECT_EQ(control().playlist().current(), 3);
  EXPECT_EQ(control().playingIndex(), 1);
  EXPECT_EQ(icons(), marks(5, 3, 1));
  EXPECT_EQ(text(face::TextSlot::TitleText), u"Fourth");
  expectStillPlaying(position);
  entryAction(1, lists::entry_menu::SetAsNext);  // the playing row keeps its mark
  EXPECT_EQ(control().playlist().current(), 1);
  EXPECT_EQ(icons(), marks(5, -1, 1));
}

TEST_F(EditorWindow, APausedEntryShowsTheCurrentOrThePlainIcon) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));  // A
  openEditor();
  EXPECT_EQ(icons(), marks(5, 0, 0));
  closeEditor();
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Paused));
  struct Case {
    int32_t steps;  // Right presses on the face
    std::vector<int32_t> icons;
  };
  for (const Case& c : std::vector<Case>{{0, {28, 26, 26, 26, 26}}, {1, {26, 28, 26, 26, 26}}}) {
    for (int i = 0; i < c.steps; ++i) key(platform::KeyRight);
    openEditor();
    EXPECT_EQ(icons(), c.icons) << c.steps;
    closeEditor();
  }
}

// The Player's reports reach an editor that is shown, and only then.
TEST_F(EditorWindow, TheEndOfTheListRefreshesTheEditorShown) {
  pace_ = kSongRate * 16;  // the songs end within a second
  ASSERT_TRUE(start());
  setUpPlaylist("ABCDE", 4, 4);
  openEditor();
  EXPECT_EQ(icons(), marks(5, 4, 4));
  ASSERT_TRUE(pumpUntil([&] { return control().playingIndex() == -1; }, 5000));
  EXPECT_EQ(icons(), marks(5, 0, -1));
  listSoftKey(app::kBrowseRightCommand);  // the browser view is not refreshed
  window_->runCommand(static_cast<int32_t>(skin::Command::PlayPause));
  ASSERT_TRUE(pumpUntil([&] { return window_->playerState() == engine::PlayerState::Playing; }));
  EXPECT_EQ(icons(), marks(5, 0, -1));
}

TEST_F(EditorWindow, TheAlbumArtFollowsTheCurrentEntryThroughMovesAndDeletions) {
  fs::create_directories(folder_.path() + "red");
  const std::string redSong = folder_.path() + "red/Band F - Sixth.wav";
  writeSong(redSong);
  writeBytes(folder_.path() + "red/Folder.jpg", solidJpeg(16, 16, kRed));
  songs_.push_back(util::fromUtf8(redSong));  // F
  app::savePlaylist(folder_.path16(), app::Playlist(songsOf("FAB"), 0));
  ASSERT_TRUE(start());
  platform::advanceTime(ui_.clock(), 2000);
  ASSERT_TRUE(waitForArtShows(1));
  const auto inBox = [&] { return window_->skin().faceBuffer().pixel(kInArtBox.x, kInArtBox.y); };
  const auto background = window_->skin().background().surface.pixel(kInArtBox.x, kInArtBox.y);
  ASSERT_TRUE(near(inBox(), kRed));

  openEditor();
  entryAction(0, lists::entry_menu::MoveTo);
  activateRow(2);
  choose(lists::move_menu::After);  // A B F, F still current
  closeEditor();
  EXPECT_EQ(order(), "ABF");
  EXPECT_TRUE(near(inBox(), kRed));

  openEditor();
  entryAction(2, lists::entry_menu::Delete);  // current and last: A becomes current
  closeEditor();
  EXPECT_TRUE(pumpUntil([&] { return inBox() == background; }));
  EXPECT_EQ(text(face::TextSlot::TitleText), u"First");
}

// The editor with a move pending, then the move menu open over it, saved
// under the build folder and checked at the icons' pixels.
TEST_F(EditorWindow, AMoveInProgressOnTheScreen) {
  ASSERT_TRUE(start());
  setUpPlaylist("ABCDE", 3, 1);
  openEditor();
  checkRow(4);
  entryAction(0, lists::entry_menu::MoveTo);
  const std::string dir = buildDir() + "/list-renders";
  fs::create_directories(dir);
  const platform::Surface list = platform::composedScreen();
  EXPECT_TRUE(platform::saveScreenPng(dir + "/editor-move-pending.png"));
  activateRow(2);
  ASSERT_EQ(editorState().menu, lists::EditorMenu::Move);
  EXPECT_TRUE(platform::saveScreenPng(dir + "/editor-move-menu.png"));

  const int nav = platform::navigationBarHeight();
  const auto screen = [&](int x, int y) {
    return platform::composedScreen().pixel(x, nav + y).value_or(platform::Colour{1, 2, 3});
  };
  const auto before = [&](int x, int y) {
    return list.pixel(x, nav + y).value_or(platform::Colour{1, 2, 3});
  };
  // The list as it was shown before the menu: each row's icon square at
  // (12, 12) inside the row, the checked row's mark around it.
  const int32_t listIcons[] = {row::Plain, row::Playing, row::Plain, row::Current, row::Plain};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(before(13, kT0 + kR * i + 13), shown555(iconColour(listIcons[i]))) << i;
  EXPECT_EQ(before(3, kT0 + kR * 4 + 3), colourOf(lc::Check));
  EXPECT_EQ(before(3, kT0 + kR * 3 + 3), colourOf(lc::IconColumn));
  // The move menu's icons in the panel.
  const int32_t menuIcons[] = {skin::icon::MoveBefore, skin::icon::MoveAfter, skin::icon::Swap,
                               skin::icon::CancelMove, skin::icon::CloseMenu};
  for (int j = 0; j < 5; ++j)
    EXPECT_EQ(screen(kPanelLeft + 13, kPanelTop + kR * j + 13), shown555(iconColour(menuIcons[j])))
        << j;
  // The list outside the panel is still the one shown before.
  EXPECT_EQ(screen(5, kT0 + kR * 4 + 3), before(5, kT0 + kR * 4 + 3));
  EXPECT_EQ(platform::softKeyText(lists::listWindow(), 0), u"Cancel");
}

}  // namespace

// The settings dialog in the main window: applying starts the playing song
// again where it was, the choices take effect at once and reach config.dat
// at exit.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

#include "app/main_menu.h"
#include "app/resources.h"
#include "app/settings/settings_file.h"
#include "art/tag_builders.h"
#include "face/track_name.h"
#include "main_window_harness.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/widgets/dialog.h"
#include "skin/skin_builders.h"
#include "support/dialog_script.h"
#include "support/fixtures.h"

using namespace qv;
using app::MainMenuAction;
using engine::PlayerState;
using platform::DeviceKey;
using platform::Window;
using Bytes = std::vector<uint8_t>;

namespace {

class MainWindowSettingsTest : public test::MainWindowHarness {
 protected:
  void chooseRow(MainMenuAction row) {
    softKey(app::kRightSoftKeyCommand);
    for (int i = 0; i <= app::mainMenuRow(row); ++i) key(platform::KeyDown);
    key(platform::KeyAction);
  }

  // Opens the dialog from the menu row and runs act in it.
  void openSettings(const std::function<void(Window)>& act) {
    test::DialogVisit visit(act);
    softKey(app::kRightSoftKeyCommand);
    for (int i = 0; i <= app::mainMenuRow(MainMenuAction::Settings); ++i) key(platform::KeyDown);
    visit.arm();
    key(platform::KeyAction);  // returns once the dialog has closed
    ASSERT_TRUE(visit.seen());
  }

  static void pressOk(Window) {
    platform::injectKey(DeviceKey::F2);
    platform::pumpMessages();
  }

  bool positionReaches(int32_t ms) {
    return pumpUntil([&] { return window_->player()->position() >= ms; });
  }

  // A skin whose face fills the window, so the menu panel shows its rows:
  // black text on white.
  void useFullSizeSkin() {
    skin::SkinFile file = test::smallSkinFile();
    file.background = test::solidPicture(240, 294, test::kGrey555);
    file.listColours = {0xFFFFFF, 0x000000, 0x808080, 0xFFFFFF, 0xC08000,
                        0xFFFFFF, 0x808080, 0x000000, 0xE0E0E0, 0x00C000};
    test::writeBytes(folder_.path() + "skins/default-240-320.sk2", skin::writeSkinFile(file));
  }

  // The distinct colours inside the menu panel as the screen shows it (the
  // panel leaves a twentieth of the face on every side).
  std::set<uint16_t> menuColours() {
    std::set<uint16_t> colours;
    const platform::Surface& screen = platform::composedScreen();
    const int top = platform::navigationBarHeight();
    for (int y = top + 20; y < top + 270; ++y)
      for (int x = 20; x < 220; ++x)
        if (const auto c = screen.pixel(x, y)) colours.insert(platform::pack565(*c));
    return colours;
  }
};

TEST_F(MainWindowSettingsTest, OkWithoutChangesOpensThePlayingSongAgainAtItsPosition) {
  pace_ = 2 * test::kSongRate;
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(PlayerState::Playing));
  ASSERT_TRUE(positionReaches(1000));
  const uint32_t opens = monitor_->openCalls.load();
  int32_t before = 0;
  std::chrono::steady_clock::time_point okPressed;
  openSettings([&](Window d) {
    before = window_->player()->position();
    okPressed = std::chrono::steady_clock::now();
    pressOk(d);
  });
  // Stopped and opened again: a new device stream, at least where it was and
  // no further on than the device (at twice real time) has played since.
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - okPressed);
  const int32_t after = window_->player()->position();
  EXPECT_NE(window_->player()->state(), PlayerState::Stopped);
  EXPECT_GE(after, before);
  EXPECT_LT(after, before + 2 * static_cast<int32_t>(since.count()) + 100);
  EXPECT_TRUE(pumpUntil([&] { return window_->playerState() == PlayerState::Playing; }));
  EXPECT_GT(monitor_->openCalls.load(), opens);
  // The stop of its own does not advance to the next entry.
  EXPECT_FALSE(pumpUntil([&] { return window_->playlist()->playingIndex() != 0; }, 300));
  EXPECT_EQ(text(face::TextSlot::TitleText), u"First");
}

TEST_F(MainWindowSettingsTest, APausedSongStaysPausedAndOkWhileStoppedForgetsIt) {
  pace_ = 2 * test::kSongRate;
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(PlayerState::Playing));
  ASSERT_TRUE(positionReaches(800));
  ASSERT_TRUE(playWaitingFor(PlayerState::Paused));
  const int32_t paused = window_->player()->position();
  const uint32_t opens = monitor_->openCalls.load();

  openSettings(pressOk);
  EXPECT_TRUE(pumpUntil([&] { return window_->playerState() == PlayerState::Stopped; }));
  EXPECT_FALSE(pumpUntil([&] { return window_->player()->state() != PlayerState::Stopped; }, 300));
  EXPECT_NE(window_->player()->kind(), engine::SourceKind::None);
  EXPECT_NEAR(window_->player()->position(), paused, 1);
  EXPECT_EQ(window_->playlist()->playingIndex(), 0);
  EXPECT_EQ(monitor_->openCalls.load(), opens);

  // Now stopped as far as the window knows: OK lets the song go.
  openSettings(pressOk);
  EXPECT_EQ(window_->playlist()->playingIndex(), -1);
  EXPECT_EQ(window_->player()->kind(), engine::SourceKind::None);
  EXPECT_EQ(window_->player()->state(), PlayerState::Stopped);
}

TEST_F(MainWindowSettingsTest, ChoicesTakeEffectAtOnceAndReachConfigDatAtExit) {
  ASSERT_TRUE(start());
  ASSERT_EQ(platform::softKeyText(w(), 0), u"Exit");
  openSettings([](Window d) {
    const auto choose = [d](uint32_t list, DeviceKey key, int times) {
      platform::setItemFocus(d, list);
      for (int i = 0; i < times; ++i) platform::injectKey(key);
      platform::pumpMessages();
    };
    choose(app::kThreadPriorityList, DeviceKey::Left, 1);  // Low
    choose(app::kSleepActionList, DeviceKey::Left, 1);     // Stop music
    choose(app::kLeftSoftKeyList, DeviceKey::Right, 3);    // Media browser
    platform::setItemText(d, app::kPrebufferLengthField, u"2500");
    platform::setItemText(d, app::kOutputPrebufferField, u"70");
    for (uint32_t id : {app::kClearTypeCheck, app::kLockKeysCheck, app::kPrevNextChangesSongCheck})
      test::tap(test::centreOf(platform::itemScreenRect(d, id)));
    pressOk(d);
  });
  EXPECT_EQ(platform::softKeyText(w(), 0), u"Library");
  EXPECT_EQ(window_->player()->getOutputSettings(),
            (engine::OutputSettings{4, 2500, 70, {0, 0, 0, 0}}));

  chooseRow(MainMenuAction::Exit);
  ASSERT_FALSE(platform::isWindow(w()));
  app::AppSettings saved;
  ASSERT_TRUE(app::decodeSettingsFile(test::readBytes(folder_.path() + "config.dat"), saved));
  EXPECT_EQ(saved.lowPriority, 1);
  EXPECT_EQ(saved.sleepAction, static_cast<int32_t>(app::SleepAction::StopMusic));
  EXPECT_EQ(saved.queueLengthMs, 2500u);
  EXPECT_EQ(saved.prebufferPercent, 70u);
  EXPECT_EQ(saved.leftSoftKeyAction, static_cast<int32_t>(app::SoftKeyAction::Library));
  EXPECT_EQ(saved.clearType, 1);
  EXPECT_EQ(saved.lockKeysInStandby, 1);
  EXPECT_EQ(saved.prevNextChangesSong, 1);
}

TEST_F(MainWindowSettingsTest, TitlesComeFromTagsWhenSwitchedOnAndTheSwitchIsKept) {
  // An MP3 with ID3v2.3 tags, an Ogg and a FLAC with comments, an Opus file
  // with comments (opusenc's own), and a file without tags; none needs to
  // play for its texts to show.
  using test::append;
  Bytes frames = test::id3Frame(3, "TIT2", Bytes{0, 'M', 'p', '3'});
  append(frames, test::id3Frame(3, "TPE1", Bytes{0, 'I', 'd'}));
  Bytes mp3 = test::id3Tag(3, frames);
  mp3.resize(mp3.size() + 4000, 0x55);
  Bytes flacComments = test::vorbisCommentPacket({"TITLE=Flac", "ARTIST=Fl"});
  flacComments.erase(flacComments.begin(), flacComments.begin() + 7);
  Bytes flac = {'f', 'L', 'a', 'C'};
  append(flac, test::flacBlock(0, Bytes(34, 0), false));
  append(flac, test::flacBlock(4, flacComments, true));
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"a.mp3", mp3},
      {"b.ogg", test::oggVorbisFile(test::vorbisCommentPacket({"TITLE=Ogg", "ARTIST=Og"}))},
      {"c.flac", flac},
      {"d.opus", test::readBytes(test::fixturePath("opus_tagged_mono_8k.opus"))},
      {"Band - Plain.mp3", Bytes(4000, 0x55)}};
  std::vector<std::u16string> entries;
  for (const auto& [name, bytes] : files) {
    test::writeBytes(folder_.path() + name, bytes);
    entries.push_back(folder_.path16() + util::fromUtf8(name));
  }
  app::savePlaylist(folder_.path16(), app::Playlist(entries, 0));
  test::writeBytes(folder_.path() + "options.txt",
                   Bytes(std::begin("# kept\nTitles_From_Tags = yes\n"),
                         std::end("# kept\nTitles_From_Tags = yes\n") - 1));
  ASSERT_TRUE(start());

  const std::vector<std::pair<std::u16string, std::u16string>> want = {{u"Mp3", u"Id"},
                                                                       {u"Ogg", u"Og"},
                                                                       {u"Flac", u"Fl"},
                                                                       {u"Opus Song", u"Opus Band"},
                                                                       {u"Plain", u"Band"}};
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) key(platform::KeyRight);
    EXPECT_TRUE(pumpUntil([&] { return text(face::TextSlot::TitleText) == want[i].first; }))
        << util::toUtf8(text(face::TextSlot::TitleText));
    EXPECT_EQ(text(face::TextSlot::ArtistText), want[i].second);
  }

  // Off: the file name again, at once.
  for (int i = 0; i < 3; ++i) key(platform::KeyLeft);
  openSettings([](Window d) {
    EXPECT_TRUE(platform::itemChecked(d, app::kTitlesFromTagsCheck));
    test::tap(test::centreOf(platform::itemScreenRect(d, app::kTitlesFromTagsCheck)));
    pressOk(d);
  });
  EXPECT_EQ(text(face::TextSlot::TitleText), u"b");
  EXPECT_EQ(text(face::TextSlot::ArtistText), face::kUnknownArtist);
  chooseRow(MainMenuAction::Exit);
  ASSERT_FALSE(platform::isWindow(w()));
  const Bytes options = test::readBytes(folder_.path() + "options.txt");
  EXPECT_EQ(std::string(options.begin(), options.end()), "# kept\ntitles_from_tags = false\n");
}

TEST_F(MainWindowSettingsTest, TheClearTypeSwitchChangesTheNextPaintOfTheMenu) {
  useFullSizeSkin();
  ASSERT_TRUE(start());
  softKey(app::kRightSoftKeyCommand);
  const std::set<uint16_t> plain = menuColours();
  EXPECT_TRUE(test::saveScreenshot("menu_plain"));
  softKey(app::kRightSoftKeyCommand);
  openSettings([](Window d) {
    test::tap(test::centreOf(platform::itemScreenRect(d, app::kClearTypeCheck)));
    pressOk(d);
  });
  ASSERT_EQ(window_->settings().clearType, 1);
  softKey(app::kRightSoftKeyCommand);
  const std::set<uint16_t> smooth = menuColours();
  EXPECT_TRUE(test::saveScreenshot("menu_cleartype"));
  // Anti-aliased text brings shades between the text and row colours.
  EXPECT_GT(smooth.size(), plain.size());
}

}  // namespace

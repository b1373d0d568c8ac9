// The playlist driving the real Player on MP3 fixtures through the offline
// device, with the Player's state messages handed back the way the main
// window does.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "app/playlist/playlist_control.h"
#include "app/playlist/playlist_file.h"
#include "app_fakes.h"
#include "platform/system/message_sink.h"
#include "sources/standard_sources.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::app {
namespace {

using engine::PlayerState;
using face::Indicator;

// Copies of the fixtures under names the title texts can split; the rates tell
// which one the Player has loaded.
struct Song {
  const char* fixture;
  const char* name;
  int32_t sampleRate;
};
const Song kFirst{"mp3_cbr128_stereo_44k.mp3", "Erste Band - Eins.mp3", 44100};  // 1 s
const Song kSecond{"mp3_mpeg2_22k.mp3", "Zweite - Zw\xc3\xb6lf.mp3", 22050};     // 0.6 s
const Song kThird{"mp3_mpeg25_8k.mp3", "Dritte - Drei.mp3", 8000};               // 1 s

class PlaylistPlaybackTest : public ::testing::Test {
 protected:
  // framesPerSecond 0 plays as fast as the decoder goes; otherwise at that pace.
  // loseAfterBlocks > 0: each device is lost once it has played that many blocks.
  void makePlayer(uint32_t framesPerSecond = 0, int loseAfterBlocks = 0) {
    engine::PlayerSetup setup;
    platform::OfflineAudioOptions audio;
    audio.framesPerSecond = framesPerSecond;
    audio.loseAfterBlocks = loseAfterBlocks;
    setup.audio = platform::makeOfflineAudioBackend(std::move(audio));
    setup.makeSources = sources::makeStandardSources({folder.path16()});
    player = engine::Player::create(std::move(setup));
    ASSERT_TRUE(player);
    player->setNotifyWindow(&messages);
    control = std::make_unique<PlaylistControl>(*player, screen, [this] { return random(); });
  }

  void TearDown() override {
    control.reset();
    player.reset();  // stops a live run before the folder goes
  }

  std::u16string copyOf(const Song& song) {
    const std::string target = folder.path() + song.name;
    std::filesystem::copy_file(test::fixturePath(song.fixture), target,
                               std::filesystem::copy_options::overwrite_existing);
    return util::fromUtf8(target);
  }
  std::u16string missing(const char* name) { return folder.path16() + util::fromUtf8(name); }

  void setEntries(std::vector<std::u16string> entries, int32_t current = 0) {
    control->replaceEntries(std::move(entries), current, control->playingIndex());
  }

  // Hands the Player's state messages to the control in order, as the main
  // window's message loop does, until done() holds or 10 s pass. seen gets
  // every state and, for each playing report, the entry loaded at that time.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (const platform::PostedMessage& m : messages.take()) {
        if (m.message != engine::MsgStateChanged) continue;
        const auto state = static_cast<PlayerState>(m.first);
        states.push_back(state);
        if (state == PlayerState::Playing) playedRates.push_back(player->streamInfo().sampleRate);
        control->playerStateChanged(state, static_cast<engine::RunEnd>(m.second));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool pumpUntilPlayingReports(size_t n) {
    return pumpUntil([&] { return playedRates.size() >= n; });
  }

  test::TempFolder folder;
  platform::MessageQueue messages;
  test::RecordingScreen screen;
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<PlaylistControl> control;
  std::function<uint32_t()> random = [] { return 0u; };
  std::vector<PlayerState> states;
  std::vector<int32_t> playedRates;
};

TEST_F(PlaylistPlaybackTest, UnopenableEntryIsDroppedAndTheNextPlays) {
  makePlayer();
  setEntries({copyOf(kFirst), missing("Gone - Away.mp3"), copyOf(kThird)});
  ASSERT_TRUE(control->playEntryAt(1));
  // The third entry, now the second, is the one that plays (8000 Hz).
  EXPECT_EQ(control->playingIndex(), 1);
  ASSERT_TRUE(pumpUntilPlayingReports(1));
  EXPECT_EQ(playedRates.front(), kThird.sampleRate);

  ASSERT_TRUE(control->save(folder.path16()));
  Playlist saved;
  loadPlaylist(folder.path16(), saved);
  ASSERT_EQ(saved.count(), 2);
  EXPECT_EQ(saved.entry(1), folder.path16() + u"Dritte - Drei.mp3");
}

TEST_F(PlaylistPlaybackTest, NothingPlayableWithRepeatEndsEmpty) {
  makePlayer();
  setEntries({missing("a.mp3"), missing("b.mp3"), missing("c.mp3")}, 2);
  control->setRepeat(true);
  EXPECT_FALSE(control->playEntryAt(1));
  EXPECT_TRUE(control->playlist().empty());
  EXPECT_EQ(control->playingIndex(), -1);
  EXPECT_EQ(control->playlist().current(), 0);
  EXPECT_EQ(screen.title(), u"(empty playlist)");
  EXPECT_EQ(screen.artist(), u"(unknown artist)");
  EXPECT_FALSE(screen.indicator(Indicator::Playing));
  EXPECT_EQ(screen.editorRefreshes, 3);
}

TEST_F(PlaylistPlaybackTest, ShuffleWithTwoEntriesAlternates) {
  makePlayer();
  random = [n = 0xFFFFFFF0u]() mutable { return n++; };  // any value must do
  setEntries({copyOf(kFirst), copyOf(kThird)});
  control->setShuffle(true);
  control->playOrPause();
  ASSERT_TRUE(pumpUntilPlayingReports(5));
  EXPECT_EQ(std::vector<int32_t>(playedRates.begin(), playedRates.begin() + 5),
            (std::vector<int32_t>{44100, 8000, 44100, 8000, 44100}));
}

TEST_F(PlaylistPlaybackTest, RepeatWrapsToTheFirstEntry) {
  makePlayer();
  setEntries({copyOf(kFirst), copyOf(kSecond), copyOf(kThird)}, 1);
  control->setRepeat(true);
  control->playOrPause();
  ASSERT_TRUE(pumpUntilPlayingReports(4));
  EXPECT_EQ(std::vector<int32_t>(playedRates.begin(), playedRates.begin() + 4),
            (std::vector<int32_t>{22050, 8000, 44100, 22050}));
}

TEST_F(PlaylistPlaybackTest, EndOfListWithoutRepeatStopsAtTheFirstEntry) {
  makePlayer();
  setEntries({copyOf(kFirst), copyOf(kSecond)}, 0);
  screen.setSliderValue(face::SliderValue::ProgressValue, 0.7);
  control->playOrPause();
  ASSERT_TRUE(pumpUntil([&] { return control->playingIndex() == -1; }));

  EXPECT_EQ(playedRates, (std::vector<int32_t>{44100, 22050}));
  EXPECT_EQ(control->playlist().current(), 0);
  EXPECT_EQ(player->kind(), engine::SourceKind::None);  // the source is closed
  EXPECT_EQ(screen.sliders[static_cast<int>(face::SliderValue::ProgressValue)], 0.0);
  EXPECT_FALSE(screen.indicator(Indicator::Playing));
  EXPECT_TRUE(screen.indicator(Indicator::AtFirst));
  EXPECT_EQ(screen.title(), u"Eins");
  ASSERT_FALSE(screen.redraws.empty());
  EXPECT_TRUE(screen.redraws.back().flags & face::redraw::Position);
  EXPECT_EQ(screen.redraws.back().changed, static_cast<int32_t>(Indicator::Playing));
  EXPECT_EQ(screen.artTimers.back(), 1000u);

  // Nothing else starts afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pumpUntil([] { return true; });
  EXPECT_EQ(player->state(), PlayerState::Stopped);
}

TEST_F(PlaylistPlaybackTest, NextWhilePlayingChoosesWhatPlaysAfterTheTrack) {
  makePlayer(88200);  // the first song lasts half a second
  setEntries({copyOf(kFirst), copyOf(kSecond), copyOf(kThird)});
  control->playOrPause();
  ASSERT_TRUE(pumpUntilPlayingReports(1));
  control->stepNext(false);
  control->stepNext(false);

  EXPECT_EQ(player->state(), PlayerState::Playing);
  EXPECT_EQ(control->playingIndex(), 0);
  EXPECT_EQ(control->playlist().current(), 2);
  EXPECT_FALSE(screen.indicator(Indicator::Playing));  // the current entry is not the playing one
  EXPECT_EQ(screen.title(), u"Drei");

  ASSERT_TRUE(pumpUntilPlayingReports(2));
  EXPECT_EQ(playedRates, (std::vector<int32_t>{44100, 8000}));  // the second entry was skipped
  EXPECT_EQ(control->playingIndex(), 2);
  EXPECT_TRUE(screen.indicator(Indicator::Playing));
}

TEST_F(PlaylistPlaybackTest, NextThatChangesSongIsNotUndoneByTheOldRunsStop) {
  makePlayer(44100);
  setEntries({copyOf(kFirst), copyOf(kFirst), copyOf(kThird)});
  control->playOrPause();
  ASSERT_TRUE(pumpUntilPlayingReports(1));
  control->stepNext(true);
  EXPECT_EQ(control->playingIndex(), 1);
  // The stop of the first run must not move on to the third entry.
  ASSERT_TRUE(pumpUntil([&] {
    return std::count(states.begin(), states.end(), PlayerState::Stopped) >= 1 &&
           playedRates.size() >= 2;
  }));
  EXPECT_EQ(control->playingIndex(), 1);
  EXPECT_EQ(control->playlist().current(), 1);
  EXPECT_EQ(playedRates, (std::vector<int32_t>{44100, 44100}));
}

TEST_F(PlaylistPlaybackTest, PlayPauseTogglesTheLoadedEntry) {
  makePlayer(44100);
  setEntries({copyOf(kFirst), copyOf(kSecond)});
  control->playOrPause();
  ASSERT_TRUE(pumpUntilPlayingReports(1));
  EXPECT_TRUE(screen.indicator(Indicator::Playing));

  control->playOrPause();
  EXPECT_EQ(player->state(), PlayerState::Paused);
  EXPECT_FALSE(screen.indicator(Indicator::Playing));
  EXPECT_EQ(screen.redraws.back().changed, static_cast<int32_t>(Indicator::Playing));

  control->playOrPause();
  EXPECT_EQ(player->state(), PlayerState::Playing);
  EXPECT_TRUE(screen.indicator(Indicator::Playing));
  EXPECT_EQ(control->playingIndex(), 0);
}

// A run that fails (its device lost mid-play) is a stop like any other for the
// face: Playing goes out at once, the entry stays loaded and current, and the
// next Play plays it again on a fresh device.
TEST_F(PlaylistPlaybackTest, AFailedRunShowsStoppedAndTheNextPlayStartsTheEntryAgain) {
  makePlayer(44100, 1);
  setEntries({copyOf(kFirst), copyOf(kSecond)});
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    control->playOrPause();
    EXPECT_TRUE(screen.indicator(Indicator::Playing));
    screen.redraws.clear();
    ASSERT_TRUE(pumpUntil(
        [&] { return std::count(states.begin(), states.end(), PlayerState::Stopped) == run; }));
    EXPECT_FALSE(screen.indicator(Indicator::Playing));
    ASSERT_FALSE(screen.redraws.empty());
    EXPECT_EQ(screen.redraws.back().changed, static_cast<int32_t>(Indicator::Playing));
    EXPECT_EQ(control->playingIndex(), 0);
    EXPECT_EQ(control->playlist().current(), 0);  // a failure does not move on
  }
  EXPECT_EQ(playedRates, (std::vector<int32_t>{kFirst.sampleRate, kFirst.sampleRate}));
}

TEST_F(PlaylistPlaybackTest, ShowPlayingSelectsThePlayingEntryAgain) {
  makePlayer(44100);
  setEntries({copyOf(kFirst), copyOf(kSecond), copyOf(kThird)});
  control->playOrPause();
  ASSERT_TRUE(pumpUntilPlayingReports(1));
  control->stepPrevious(false);
  EXPECT_EQ(control->playlist().current(), 2);
  EXPECT_EQ(screen.title(), u"Drei");

  control->showPlaying();
  EXPECT_EQ(control->playlist().current(), 0);
  EXPECT_EQ(screen.title(), u"Eins");
  EXPECT_TRUE(screen.indicator(Indicator::Playing));
  EXPECT_TRUE(screen.indicator(Indicator::AtFirst));
}

TEST_F(PlaylistPlaybackTest, StopForRemovalDoesNotAdvance) {
  makePlayer(44100);
  setEntries({copyOf(kFirst), copyOf(kSecond)});
  control->playOrPause();
  ASSERT_TRUE(pumpUntilPlayingReports(1));
  control->stopForRemoval();
  EXPECT_EQ(control->playingIndex(), -1);
  EXPECT_FALSE(screen.indicator(Indicator::Playing));
  ASSERT_TRUE(pumpUntil([&] { return !states.empty() && states.back() == PlayerState::Stopped; }));
  EXPECT_EQ(control->playingIndex(), -1);
  EXPECT_EQ(player->state(), PlayerState::Stopped);
  EXPECT_EQ(playedRates.size(), 1u);
}

// The song ends by itself just as the editor removes it: its report, which
// says the data ended, arrives after the removal and must not start anything.
TEST_F(PlaylistPlaybackTest, ASongThatEndsAsItIsRemovedDoesNotAdvance) {
  makePlayer();
  setEntries({copyOf(kSecond), copyOf(kThird)});
  control->playOrPause();
  ASSERT_TRUE(messages.waitFor(
      [](const platform::PostedMessage& m) {
        return m.message == engine::MsgStateChanged && m.first == 0;
      },
      10000));
  control->stopForRemoval();
  ASSERT_TRUE(pumpUntil([&] { return !states.empty() && states.back() == PlayerState::Stopped; }));
  EXPECT_EQ(control->playingIndex(), -1);
  EXPECT_EQ(player->kind(), engine::SourceKind::None);
  EXPECT_EQ(player->state(), PlayerState::Stopped);
}

// Stepping without playback: no Player needed beyond its state.
TEST_F(PlaylistPlaybackTest, StepsWrapAndLightTheEndIndicators) {
  makePlayer();
  setEntries({u"/m/A - One.mp3", u"/m/B - Two.mp3", u"/m/C - Three.mp3"}, 2);
  control->stepNext(false);
  EXPECT_EQ(control->playlist().current(), 0);
  EXPECT_TRUE(screen.indicator(Indicator::AtFirst));
  EXPECT_FALSE(screen.indicator(Indicator::AtLast));
  EXPECT_EQ(screen.title(), u"One");
  EXPECT_EQ(screen.redraws.back(),
            (test::RedrawRequest{face::redraw::TitleTexts | face::redraw::PlaylistControls, -1}));
  EXPECT_EQ(screen.artTimers.back(), 1000u);

  control->stepPrevious(false);
  EXPECT_EQ(control->playlist().current(), 2);
  EXPECT_TRUE(screen.indicator(Indicator::AtLast));
  EXPECT_EQ(screen.artist(), u"C");
  EXPECT_EQ(control->playingIndex(), -1);  // stepping alone plays nothing
  EXPECT_EQ(player->state(), PlayerState::Stopped);
}

TEST_F(PlaylistPlaybackTest, EmptyPlaylistIgnoresTheControls) {
  makePlayer();
  control->refreshDisplay();
  control->stepPrevious(true);
  control->stepNext(true);
  control->playOrPause();
  control->showPlaying();
  EXPECT_EQ(screen.title(), u"(empty playlist)");
  EXPECT_EQ(screen.artist(), u"(unknown artist)");
  EXPECT_TRUE(screen.redraws.empty());
  EXPECT_EQ(player->state(), PlayerState::Stopped);
}

TEST_F(PlaylistPlaybackTest, LoadRepairsACurrentBeyondTheEntries) {
  makePlayer();
  ASSERT_TRUE(savePlaylist(folder.path16(), Playlist({u"/a.mp3", u"/b.mp3", u"/c.mp3"}, 7)));
  control->load(folder.path16());
  EXPECT_EQ(control->playlist().count(), 3);
  EXPECT_EQ(control->playlist().current(), 0);
  EXPECT_EQ(control->playingIndex(), -1);
  EXPECT_FALSE(control->shuffle());
  EXPECT_FALSE(control->repeat());
}

}  // namespace
}  // namespace qv::app

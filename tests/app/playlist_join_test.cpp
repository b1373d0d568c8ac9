// The playlist with songs that follow one another without a gap, on the real
// Player and the offline device: what the face shows moves on only when the
// device reaches the next song, the controls act on the song heard, and a
// change of format still plays every entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/playlist/playlist_control.h"
#include "app_fakes.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_writer.h"
#include "platform/system/message_sink.h"
#include "sources/standard_sources.h"
#include "support/fixtures.h"
#include "support/offline_run.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::app {
namespace {

using engine::PlayerState;

constexpr uint32_t kRate = 8000;
constexpr uint32_t kFramesPerMs = kRate / 1000;
constexpr int32_t kSongMs = 3000;
constexpr int32_t kSongValue = 8000;  // sample value = song * kSongValue + millisecond

// A song whose every sample tells which song and which millisecond it is, so
// the bytes the device played say what was heard.
void writeCountingSong(const std::string& path, int32_t song) {
  platform::WavFileWriter writer;
  const platform::PcmFormat format = platform::makePcmFormat(1, kRate, 16);
  ASSERT_TRUE(writer.open(path, format));
  std::vector<uint8_t> pcm;
  for (uint32_t i = 0; i < kRate * kSongMs / 1000; ++i) {
    const auto v = static_cast<int16_t>(song * kSongValue + static_cast<int32_t>(i / kFramesPerMs));
    pcm.push_back(static_cast<uint8_t>(v & 0xFF));
    pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  writer.write(format, pcm.data(), static_cast<uint32_t>(pcm.size()));
  writer.close();
}

engine::SourceFactory withPlugins() {
  return sources::makeStandardSources({util::fromUtf8(test::programDir() + "/")});
}

class PlaylistJoinTest : public ::testing::Test {
 protected:
  // With a clock the device plays what the test grants; without one, as fast
  // as the Player writes.
  void makePlayer(std::shared_ptr<platform::OfflineAudioClock> clock = nullptr) {
    platform::OfflineAudioOptions audio;
    audio.clock = std::move(clock);
    audio.sink = [this](const platform::PcmFormat& format, const uint8_t* data, uint32_t size) {
      std::lock_guard lock(mutex);
      if (runs.empty() || !(runs.back().first == format)) runs.push_back({format, {}});
      runs.back().second.insert(runs.back().second.end(), data, data + size);
    };
    engine::PlayerSetup setup;
    setup.audio = platform::makeOfflineAudioBackend(std::move(audio));
    setup.makeSources = withPlugins();
    player = engine::Player::create(std::move(setup));
    ASSERT_TRUE(player);
    player->setNotifyWindow(&messages);
    control = std::make_unique<PlaylistControl>(*player, screen, [] { return 0u; });
  }

  void TearDown() override {
    control.reset();
    player.reset();
  }

  // Hands the Player's messages to the control as the main window does.
  void pump() {
    for (const platform::PostedMessage& m : messages.take()) {
      if (m.message == engine::MsgSongChanged) control->songChanged();
      if (m.message == engine::MsgStateChanged) {
        const auto state = static_cast<PlayerState>(m.first);
        if (state == PlayerState::Stopped) ++stops;
        control->playerStateChanged(state, static_cast<engine::RunEnd>(m.second));
      }
    }
  }
  bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Lets the device play ms more and waits until it has.
  bool play(std::shared_ptr<platform::OfflineAudioClock>& clock, int32_t ms) {
    clock->advance(static_cast<uint32_t>(ms) * kFramesPerMs);
    granted += static_cast<uint64_t>(ms) * kFramesPerMs;
    return pumpUntil([&] { return clock->played() == granted; });
  }

  // The song and millisecond of the last sample the device played.
  std::pair<int32_t, int32_t> lastHeard() {
    std::lock_guard lock(mutex);
    const std::vector<int16_t> samples = test::samples16(runs.back().second);
    return {samples.back() / kSongValue, samples.back() % kSongValue};
  }

  test::TempFolder folder;
  platform::MessageQueue messages;
  test::RecordingScreen screen;
  std::unique_ptr<engine::Player> player;
  std::unique_ptr<PlaylistControl> control;
  std::mutex mutex;  // guards runs: the sink runs on the device's thread
  std::vector<std::pair<platform::PcmFormat, std::vector<uint8_t>>> runs;  // per format in a row
  uint64_t granted = 0;
  int stops = 0;
};

// Three counting songs, the first playing and reached by hand up to ms.
class PlaylistJoinClockTest : public PlaylistJoinTest {
 protected:
  void SetUp() override {
    entries.clear();
    for (int32_t song = 0; song < 3; ++song) {
      const std::string path = folder.path() + "Band - Song " + std::to_string(song) + ".wav";
      writeCountingSong(path, song);
      entries.push_back(util::fromUtf8(path));
    }
    makePlayer(clock);
    control->replaceEntries(entries, 0, -1);
    control->playOrPause();
  }
  bool reach(int32_t ms) { return play(clock, ms - static_cast<int32_t>(granted / kFramesPerMs)); }

  std::shared_ptr<platform::OfflineAudioClock> clock =
      std::make_shared<platform::OfflineAudioClock>();
  std::vector<std::u16string> entries;
};

TEST_F(PlaylistJoinClockTest, TheFaceMovesOnWhenTheNextSongIsHeard) {
  ASSERT_TRUE(reach(kSongMs - 1));
  // The second song is decoded and queued, but not heard.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pump();
  EXPECT_EQ(control->playingIndex(), 0);
  EXPECT_EQ(control->playlist().current(), 0);
  EXPECT_EQ(screen.title(), u"Song 0");
  EXPECT_EQ(player->position(), kSongMs - 1);
  EXPECT_EQ(player->duration(), kSongMs);
  const auto refreshes = screen.editorRefreshes;

  ASSERT_TRUE(reach(kSongMs + 1));
  ASSERT_TRUE(pumpUntil([&] { return control->playingIndex() == 1; }));
  EXPECT_EQ(control->playlist().current(), 1);
  EXPECT_EQ(screen.title(), u"Song 1");
  EXPECT_EQ(player->position(), 1);
  EXPECT_EQ(screen.artTimers.back(), 2000u);
  EXPECT_GT(screen.editorRefreshes, refreshes);
  EXPECT_EQ(player->state(), PlayerState::Playing);
  EXPECT_EQ(stops, 0);  // one run: the device stayed open
  EXPECT_EQ(runs.size(), 1u);
}

// Each control pressed in the last second of the first song and in the first
// second of the second acts on the song heard: the entry that plays, its
// position and the samples that reach the device afterwards.
TEST_F(PlaylistJoinClockTest, ControlsActOnTheSongHeard) {
  enum class Op { Next, Previous, PauseAndResume, Seek };
  struct Case {
    Op op;
    int32_t at;       // ms since the first song started
    int32_t playing;  // the entry that plays afterwards
    int32_t heardMs;  // its position 400 ms after the control
  };
  const Case cases[] = {
      {Op::Next, 2500, 1, 400},
      {Op::Next, 3500, 2, 400},
      {Op::Previous, 2500, 2, 400},
      {Op::Previous, 3500, 0, 400},
      {Op::PauseAndResume, 2500, 0, 2910},
      {Op::PauseAndResume, 3500, 1, 910},
      {Op::Seek, 2500, 0, 1400},
      {Op::Seek, 3500, 1, 1400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << static_cast<int>(c.op) << " at " << c.at);
    TearDown();
    runs.clear();
    granted = 0;
    clock = std::make_shared<platform::OfflineAudioClock>();
    SetUp();
    ASSERT_TRUE(reach(c.at));
    const int32_t heard = c.at < kSongMs ? 0 : 1;
    ASSERT_TRUE(pumpUntil([&] { return control->playingIndex() == heard; }));
    switch (c.op) {
      case Op::Next:
        control->stepNext(true);
        break;
      case Op::Previous:
        control->stepPrevious(true);
        break;
      case Op::PauseAndResume:
        control->playOrPause();
        EXPECT_EQ(player->state(), PlayerState::Paused);
        clock->advance(10 * kFramesPerMs);  // a paused device plays none of it until resumed
        granted += 10 * kFramesPerMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pump();
        EXPECT_EQ(control->playingIndex(), heard);
        EXPECT_EQ(player->position(), c.at - heard * kSongMs);
        control->playOrPause();
        break;
      case Op::Seek:
        ASSERT_TRUE(player->seek(1000));
        break;
    }
    ASSERT_TRUE(play(clock, 400));
    EXPECT_EQ(control->playingIndex(), c.playing);
    EXPECT_EQ(control->playlist().current(), c.playing);
    EXPECT_EQ(player->position(), c.heardMs);
    // The device's blocks hold 128 ms: the last one played ends that close.
    const auto [song, ms] = lastHeard();
    EXPECT_EQ(song, c.playing);
    EXPECT_GE(ms, c.heardMs - 130);
    EXPECT_LT(ms, c.heardMs);
  }
}

// A seek in the last second takes the queued next song out; it follows again
// when the first song ends.
TEST_F(PlaylistJoinClockTest, ASeekBeforeTheJoinThenPlaysOnIntoTheNextSong) {
  ASSERT_TRUE(reach(2800));
  ASSERT_TRUE(player->seek(2000));
  ASSERT_TRUE(play(clock, 900));
  EXPECT_EQ(control->playingIndex(), 0);
  EXPECT_EQ(player->position(), 2900);
  ASSERT_TRUE(play(clock, 300));
  ASSERT_TRUE(pumpUntil([&] { return control->playingIndex() == 1; }));
  EXPECT_EQ(player->position(), 200);
  EXPECT_EQ(stops, 0);
  // Song 0 up to the last whole block before the seek (128 ms each: 2687 ms),
  // again from 2000 ms to its end, and song 1 right behind it: the only jumps.
  std::lock_guard lock(mutex);
  const std::vector<int16_t> samples = test::samples16(runs.back().second);
  std::vector<std::pair<int16_t, int16_t>> jumps;
  for (size_t i = 1; i < samples.size(); ++i)
    if (samples[i] != samples[i - 1] && samples[i] != samples[i - 1] + 1)
      jumps.emplace_back(samples[i - 1], samples[i]);
  EXPECT_EQ(jumps, (std::vector<std::pair<int16_t, int16_t>>{{2687, 2000}, {2999, kSongValue}}));
}

TEST_F(PlaylistJoinTest, AChangeOfFormatStillPlaysEveryEntry) {
  makePlayer();
  const char* fixtures[] = {"join_sine_part1_cbr_44k.mp3", "join_sine_part2_44k.ogg",
                            "mp3_mpeg2_22k.mp3", "join_sine_part3_44k.flac", "ogg_mono_44k.ogg"};
  std::vector<std::u16string> entries;
  std::vector<std::vector<uint8_t>> alone;
  for (const char* name : fixtures) {
    entries.push_back(util::fromUtf8(test::fixturePath(name)));
    alone.push_back(test::runOffline(test::fixturePath(name), withPlugins()).pcm);
    ASSERT_FALSE(alone.back().empty()) << name;
  }
  control->replaceEntries(entries, 0, -1);
  control->playOrPause();
  ASSERT_TRUE(pumpUntil([&] { return control->playingIndex() == -1; }, 20000));

  std::lock_guard lock(mutex);
  ASSERT_EQ(runs.size(), 4u);
  // The first two are joined; every other change of format reopens the device.
  std::vector<uint8_t> joined = alone[0];
  joined.insert(joined.end(), alone[1].begin(), alone[1].end());
  EXPECT_TRUE(runs[0].second == joined);
  EXPECT_EQ(runs[0].first.sampleRate, 44100u);
  EXPECT_TRUE(runs[1].second == alone[2]);
  EXPECT_EQ(runs[1].first.sampleRate, 22050u);
  EXPECT_TRUE(runs[2].second == alone[3]);
  EXPECT_EQ(runs[2].first.channels, 2u);
  EXPECT_TRUE(runs[3].second == alone[4]);
  EXPECT_EQ(runs[3].first.channels, 1u);
  EXPECT_EQ(stops, 4);
}

}  // namespace
}  // namespace qv::app

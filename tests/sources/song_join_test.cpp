// Songs armed to follow one another through the real Player and the offline
// device: four parts of one sine, cut at exact samples and encoded as MP3
// (CBR), Ogg Vorbis, FLAC and MP3 (VBR), come out as the one wave.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "sources/standard_sources.h"
#include "support/fixtures.h"
#include "support/offline_run.h"
#include "util/utf.h"

namespace qv::sources {
namespace {

using engine::PlayerState;

struct Part {
  const char* fixture;
  uint32_t frames;  // where make_join_fixtures.sh cut the sine
};
const Part kParts[] = {{"join_sine_part1_cbr_44k.mp3", 22000},
                       {"join_sine_part2_44k.ogg", 17600},
                       {"join_sine_part3_44k.flac", 26000},
                       {"join_sine_part4_vbr_44k.mp3", 21800}};

engine::SourceFactory sourcesWithFlac() {
  return makeStandardSources({util::fromUtf8(test::programDir() + "/")});
}

std::u16string partPath(const Part& part) {
  return util::fromUtf8(test::fixturePath(part.fixture));
}

// The largest difference between neighbouring samples of one channel
// (stride 2) in frames [from, to).
int32_t largestStep(const std::vector<int16_t>& pcm, size_t channel, size_t from, size_t to) {
  int32_t largest = 0;
  for (size_t n = from; n + 1 < to; ++n)
    largest = std::max(largest, std::abs(pcm[2 * (n + 1) + channel] - pcm[2 * n + channel]));
  return largest;
}

// A Player that keeps every byte the device played and every message.
struct JoinRig {
  JoinRig() {
    platform::OfflineAudioOptions audio;
    audio.sink = [this](const platform::PcmFormat&, const uint8_t* data, uint32_t size) {
      std::lock_guard lock(mutex);
      pcm.insert(pcm.end(), data, data + size);
    };
    player = engine::Player::create({platform::makeOfflineAudioBackend(audio), sourcesWithFlac()});
    player->setNotifyWindow(&messages);
  }
  ~JoinRig() { player.reset(); }

  // Plays paths in a row, arming each while the one before plays, until the
  // run reports stopped (with "data ended"). The songs that became current,
  // -1 when it never stopped; totals: each song's length once it was heard.
  int playInARow(const std::vector<std::u16string>& paths, std::vector<uint32_t>& totals) {
    if (!player->open(paths[0])) return -1;
    player->armNext(paths.size() > 1 ? paths[1] : std::u16string());
    if (!player->play()) return -1;
    size_t songsChanged = 0;
    totals = {player->totalSamples()};
    bool stopped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stopped && std::chrono::steady_clock::now() < deadline) {
      messages.waitFor([](const platform::PostedMessage&) { return true; }, 100);
      for (const platform::PostedMessage& m : messages.take()) {
        if (m.message == engine::MsgSongChanged) {
          ++songsChanged;
          totals.push_back(player->totalSamples());
          player->armNext(songsChanged + 1 < paths.size() ? paths[songsChanged + 1]
                                                          : std::u16string());
        } else if (m.message == engine::MsgStateChanged &&
                   m.first == static_cast<uintptr_t>(PlayerState::Stopped)) {
          EXPECT_EQ(m.second, static_cast<intptr_t>(engine::RunEnd::DataEnded));
          stopped = true;
        }
      }
    }
    return stopped ? static_cast<int>(songsChanged) : -1;
  }

  std::vector<int16_t> played() {
    std::lock_guard lock(mutex);
    return test::samples16(pcm);
  }

  platform::MessageQueue messages;
  std::mutex mutex;  // guards pcm: the sink runs on the device's thread
  std::vector<uint8_t> pcm;
  std::unique_ptr<engine::Player> player;
};

TEST(SongJoin, FourPartsOfOneSinePlayAsOneWave) {
  // Each part alone: exactly the samples it was cut to.
  std::vector<int16_t> alone;
  std::vector<uint32_t> aloneTotals;
  for (const Part& part : kParts) {
    SCOPED_TRACE(part.fixture);
    const test::OfflineRun run =
        test::runOffline(test::fixturePath(part.fixture), sourcesWithFlac());
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    ASSERT_EQ(run.pcm.size(), size_t{part.frames} * 4);
    aloneTotals.push_back(run.totalSamples);
    const std::vector<int16_t> samples = test::samples16(run.pcm);
    alone.insert(alone.end(), samples.begin(), samples.end());
  }

  // In a row, each armed while the one before plays: one run, three songs
  // announced as they are reached, and the wave the four parts make.
  JoinRig rig;
  std::vector<std::u16string> paths;
  for (const Part& part : kParts) paths.push_back(partPath(part));
  std::vector<uint32_t> totals;
  EXPECT_EQ(rig.playInARow(paths, totals), 3);
  EXPECT_EQ(totals, aloneTotals);  // each song's length once it is the one heard

  const std::vector<int16_t> joined = rig.played();
  ASSERT_EQ(joined.size(), alone.size());  // not a sample more or less
  EXPECT_TRUE(joined == alone);
  // Around each join the wave goes on as the sine does: its steps there are
  // no larger than the sine's own (a quarter more for the lossy codecs' edges).
  size_t join = 0;
  for (size_t i = 0; i + 1 < std::size(kParts); ++i) {
    join += kParts[i].frames;
    for (size_t channel : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "join at " << join << ", channel " << channel);
      const int32_t sine = largestStep(joined, channel, join - 4000, join - 1000);
      EXPECT_LE(largestStep(joined, channel, join - 64, join + 64), sine * 5 / 4);
    }
  }
}

// A decoder plug-in holds one file at a time, yet two of its files in a row
// still play as one run: FLAC after FLAC, Opus after Opus.
TEST(SongJoin, TwoFilesOfOneDecoderPluginFollowInOneRun) {
  const std::pair<const char*, const char*> pairs[] = {
      {"join_sine_part3_44k.flac", "flac_16bit_stereo_44k.flac"},
      {"opus_stereo_48k.opus", "opus_stereo_48k.opus"}};
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(testing::Message() << first << " then " << second);
    std::vector<uint8_t> alone;
    for (const char* name : {first, second}) {
      const test::OfflineRun run = test::runOffline(test::fixturePath(name), sourcesWithFlac());
      ASSERT_TRUE(run.opened);
      alone.insert(alone.end(), run.pcm.begin(), run.pcm.end());
    }
    JoinRig rig;
    std::vector<uint32_t> totals;
    EXPECT_EQ(rig.playInARow({util::fromUtf8(test::fixturePath(first)),
                              util::fromUtf8(test::fixturePath(second))},
                             totals),
              1);
    EXPECT_TRUE(rig.played() == test::samples16(alone));
  }
}

}  // namespace
}  // namespace qv::sources

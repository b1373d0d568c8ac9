// Ogg Vorbis files through the Player: recognition, length, PCM against a plain
// ov_read loop, seeking, replay after the end, and damaged input.

#include "sources/ogg_file_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/system/thread.h"
#include "sources/standard_sources.h"
#include "support/fixtures.h"
#include "support/offline_run.h"
#include "support/plain_ov_read.h"
#include "support/temp_folder.h"
#include "support/test_source.h"
#include "util/utf.h"

namespace qv::sources {
namespace {

using engine::PlayerState;
using qv::test::fixturePath;
using qv::test::plainOvRead;

qv::test::OfflineRun play(const std::string& path, qv::test::OfflineRunOptions options = {}) {
  return qv::test::runOffline(path, makeStandardSources({}), options);
}

// A Player on the offline device that stays alive across runs, with the
// standard sources unless told otherwise.
class LivePlayer : public qv::test::OfflinePlayer {
 public:
  explicit LivePlayer(uint32_t framesPerSecond = 0, engine::SourceFactory sources = {})
      : OfflinePlayer(sources ? sources : makeStandardSources({}), framesPerSecond) {}
  std::vector<int16_t> takePcm() { return qv::test::samples16(OfflinePlayer::takePcm()); }
};

std::vector<int16_t> tail(const std::vector<int16_t>& samples, size_t from) {
  return {samples.begin() + static_cast<ptrdiff_t>(std::min(from, samples.size())), samples.end()};
}

TEST(OggFileSource, PlaysExactlyWhatAPlainOvReadLoopDecodes) {
  // Mono at 8000 Hz has 2048-byte blocks, stereo at 8000 Hz blocks of 4096.
  for (const char* name :
       {"ogg_mono_8k.ogg", "ogg_stereo_8k.ogg", "ogg_mono_22k.ogg", "ogg_stereo_22k.ogg",
        "ogg_mono_44k.ogg", "ogg_stereo_44k.ogg", "ogg_mono_48k.ogg", "ogg_stereo_48k.ogg"}) {
    SCOPED_TRACE(name);
    auto plain = plainOvRead(fixturePath(name));
    ASSERT_TRUE(plain.opened);
    auto run = play(fixturePath(name));
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.kind, engine::SourceKind::OggVorbis);
    EXPECT_EQ(run.info,
              (engine::StreamInfo{0, 0, plain.channels, static_cast<int32_t>(plain.rate),
                                  static_cast<int32_t>(plain.bitrateNominal / 1000), 0, 0}));
    EXPECT_EQ(run.totalSamples, plain.totalSamples);
    EXPECT_EQ(run.totalSamples * static_cast<size_t>(plain.channels), plain.samples.size());
    EXPECT_EQ(qv::test::samples16(run.pcm), plain.samples);
  }
}

TEST(OggFileSource, ASeekWhileStoppedStartsThePlayThere) {
  struct Case {
    const char* file;
    int32_t ms;
    int64_t sample;  // ms * rate / 1000
  };
  for (const Case& c : {Case{"ogg_stereo_44k.ogg", 250, 11025}, Case{"ogg_mono_8k.ogg", 999, 7992},
                        Case{"ogg_mono_22k.ogg", 1, 22}}) {
    SCOPED_TRACE(c.file);
    qv::test::OfflineRunOptions options;
    options.seekMs = c.ms;
    auto run = play(fixturePath(c.file), options);
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    auto plain = plainOvRead(fixturePath(c.file), c.sample);
    ASSERT_TRUE(plain.opened);
    EXPECT_EQ(qv::test::samples16(run.pcm), plain.samples);
  }
}

TEST(OggFileSource, SeekReportsTheSampleReachedAndReplaysFromTheStart) {
  const std::string name = "ogg_stereo_44k.ogg";
  auto plain = plainOvRead(fixturePath(name));
  LivePlayer player;
  ASSERT_TRUE(player->open(util::fromUtf8(fixturePath(name))));
  EXPECT_TRUE(player->seek(300));
  EXPECT_EQ(player->position(), 300);
  EXPECT_FALSE(player->seek(500));  // the duration: past the last sample
  EXPECT_EQ(player->position(), 300);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(player->play());
    bool failure = true;
    ASSERT_TRUE(player.waitForState(PlayerState::Stopped, &failure));
    EXPECT_FALSE(failure);
    // The first run starts at the seek, the second where the first one's end rewound to.
    EXPECT_EQ(player.takePcm(), tail(plain.samples, run == 0 ? 13230 * 2 : 0));
    EXPECT_EQ(player->position(), 0);
  }
}

TEST(OggFileSource, ASeekDuringARunGoesOnFromTheSample) {
  const std::string name = "ogg_mono_8k.ogg";
  auto plain = plainOvRead(fixturePath(name));
  LivePlayer player(8000);  // real time: the run lasts a second
  ASSERT_TRUE(player->open(util::fromUtf8(fixturePath(name))));
  ASSERT_TRUE(player->play());
  ASSERT_TRUE(player.waitForState(PlayerState::Playing));
  platform::sleepMs(100);
  ASSERT_TRUE(player->seek(600));
  bool failure = true;
  ASSERT_TRUE(player.waitForState(PlayerState::Stopped, &failure));
  EXPECT_FALSE(failure);
  auto pcm = player.takePcm();
  auto expected = tail(plain.samples, 4800);
  ASSERT_GE(pcm.size(), expected.size());
  EXPECT_EQ(tail(pcm, pcm.size() - expected.size()), expected);
}

TEST(OggFileSource, WhatIsNotVorbisIsLeftToTheNextKind) {
  qv::test::TempFolder folder;
  // The header pages of a real file and no audio: a stream of length 0.
  std::ifstream in(fixturePath("ogg_stereo_44k.ogg"), std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string headersOnly = folder.path() + "headers.ogg";
  std::ofstream(headersOnly, std::ios::binary).write(bytes.data(), 3932);

  for (const std::string& path :
       {fixturePath("ogg_flac_8k.oga"), headersOnly, fixturePath("mp3_mono_44k.mp3")}) {
    SCOPED_TRACE(path);
    auto sources = [path] {
      std::vector<std::unique_ptr<engine::Source>> kinds;
      kinds.push_back(std::make_unique<OggFileSource>());
      kinds.push_back(std::make_unique<qv::test::TestSource>(
          qv::test::TestSourceOptions{.prefix = util::fromUtf8(path)}));
      return kinds;
    };
    LivePlayer player(0, sources);
    EXPECT_TRUE(player->open(util::fromUtf8(path)));
    EXPECT_EQ(player->kind(), engine::SourceKind::Wav);  // the test source's kind
    EXPECT_EQ(player->streamInfo().sampleRate, 44100);
  }
  EXPECT_FALSE(play(fixturePath("ogg_flac_8k.oga")).opened);
  EXPECT_FALSE(play(headersOnly).opened);
}

// Tremor reports the lost page as a hole; the run reads on behind it to the
// end of the data and ends without the failure flag.
TEST(OggFileSource, AHoleInTheDataIsPassedOver) {
  const std::string path = fixturePath("ogg_damaged_page.ogg");
  auto stopped = plainOvRead(path);
  auto plain = plainOvRead(path, 0, true);
  ASSERT_TRUE(plain.opened);
  EXPECT_EQ(stopped.lastRead, OV_HOLE);
  EXPECT_EQ(plain.holes, 1);
  EXPECT_EQ(plain.lastRead, 0);
  EXPECT_GT(plain.samples.size(), stopped.samples.size() + 44100 * 2);
  auto run = play(path);
  ASSERT_TRUE(run.opened);
  EXPECT_EQ(run.totalSamples, 176400u);
  EXPECT_FALSE(run.failed);
  EXPECT_EQ(qv::test::samples16(run.pcm), plain.samples);
}

// Chained files play on the first link's output. A later link of another
// channel count (one or two) is converted; one of another rate cannot be
// played there, so the run ends cleanly before it and the length counts only
// the links before it.
TEST(OggFileSource, LaterLinksPlayOnTheFirstLinksOutput) {
  struct Case {
    const char* file;
    int32_t channels, rate;
    std::vector<std::string> links;  // the files joined, as far as they are played
  };
  const Case cases[] = {
      {"ogg_chain_stereo44k_mono44k.ogg",
       2,
       44100,
       {fixturePath("ogg_stereo_44k.ogg"), fixturePath("ogg_mono_44k.ogg")}},
      {"ogg_chain_mono44k_stereo44k.ogg",
       1,
       44100,
       {fixturePath("ogg_mono_44k.ogg"), fixturePath("ogg_stereo_44k.ogg")}},
      {"ogg_chain_stereo44k_mono22k.ogg", 2, 44100, {fixturePath("ogg_stereo_44k.ogg")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto expected = qv::test::plainLinks(c.links, c.channels);
    ASSERT_TRUE(expected.opened);
    auto run = play(fixturePath(c.file));
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.info.channels, c.channels);
    EXPECT_EQ(run.info.sampleRate, c.rate);
    EXPECT_EQ(run.totalSamples, expected.totalSamples);
    EXPECT_EQ(qv::test::samples16(run.pcm), expected.samples);
  }
}

}  // namespace
}  // namespace qv::sources

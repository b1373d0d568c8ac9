// The Player's operations outside a run's timing: open, seek, position,
// duration, settings.

#include <gtest/gtest.h>

#include "platform/system/thread.h"
#include "support/player_harness.h"
#include "support/player_peer.h"
#include "support/reference_gain.h"

namespace qv::test {
namespace {

using engine::OutputSettings;

// With no source opened, every call is inert: play and seek fail, position and duration read zero,
// and no state message is posted.
TEST(PlayerOps, NothingWorksWithoutASource) {
  PlayerHarness h;
  EXPECT_FALSE(h.player->play());
  h.player->pause();
  EXPECT_FALSE(h.player->seek(0));
  EXPECT_EQ(h.player->position(), 0);
  EXPECT_EQ(h.player->duration(), 0);
  EXPECT_TRUE(h.takeStates().empty());
}

// The failed open still closes the WAV source opened before it, which leaves no source and a zero
// duration.
TEST(PlayerOps, OpenOfAnUnknownFileFailsAndTheOldSourceIsClosed) {
  PlayerHarness h;
  ASSERT_TRUE(h.player->open(u"test:a"));
  EXPECT_EQ(h.player->kind(), engine::SourceKind::Wav);
  EXPECT_FALSE(h.player->open(u"/nowhere.mp3"));
  EXPECT_EQ(h.player->kind(), engine::SourceKind::None);
  EXPECT_EQ(h.player->duration(), 0);
}

// 441000 samples last 10000 ms, so the rate is 44100 Hz. Negative seeks clamp to 0. A seek to or
// past the duration is refused and leaves the position unchanged. 1 ms is sample 44, which reads
// back as 0 ms.
TEST(PlayerOps, DurationAndPositionArithmetic) {
  PlayerHarness h({.totalSamples = 441000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  EXPECT_EQ(h.player->duration(), 10000);
  struct {
    int32_t ms;
    bool ok;
    int32_t position;
  } const cases[] = {
      // Both conversions truncate: 9999 ms is sample 440955, which reads back as 9998 ms.
      {-500, true, 0},      {2500, true, 2500},   {9999, true, 9998},
      {10000, false, 9998}, {20000, false, 9998}, {1, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.player->seek(c.ms), c.ok) << c.ms;
    EXPECT_EQ(h.player->position(), c.position) << c.ms;
  }
  EXPECT_TRUE(h.takeStates().empty());  // seek never changes the state
}

// 22049 samples at 22050 Hz last 999.95 ms, which is reported as 999.
TEST(PlayerOps, DurationTruncatesTowardsZero) {
  PlayerHarness h({.sampleRate = 22050, .totalSamples = 22049});
  ASSERT_TRUE(h.player->open(u"test:a"));
  EXPECT_EQ(h.player->duration(), 999);
}

// Lengths in milliseconds beyond 32 bits (very low rates, very long sources)
// read as the longest time there is, and seeks inside them still work.
TEST(PlayerOps, LongSourcesAtLowRatesKeepTheirTimesInRange) {
  struct Case {
    uint32_t rate, totalSamples;
    int32_t duration, seekMs, positionAfterSeek;
  };
  // At 1 Hz, 3000000 samples are 3000000000 ms, beyond INT32_MAX. At 2 Hz, a seek to 2147483646 ms
  // is sample 4294967, which reads back as 2147483500 ms. These products pass 32 bits. A seek to
  // the reported duration is refused even when that duration is the clamped INT32_MAX.
  const Case cases[] = {
      {1, 3000000, INT32_MAX, 2000000000, 2000000000},
      {2, UINT32_MAX, INT32_MAX, 2147483646, 2147483500},
      {1000, UINT32_MAX, INT32_MAX, 2147483646, 2147483646},
      {8000, UINT32_MAX, 536870911, 536870910, 536870910},
      {1, 2147483, 2147483000, 2147482999, 2147482000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.totalSamples << " samples");
    PlayerHarness h({.channels = 1, .sampleRate = c.rate, .totalSamples = c.totalSamples});
    ASSERT_TRUE(h.player->open(u"test:a"));
    EXPECT_EQ(h.player->duration(), c.duration);
    EXPECT_TRUE(h.player->seek(c.seekMs));
    EXPECT_EQ(h.player->position(), c.positionAfterSeek);
    EXPECT_FALSE(h.player->seek(c.duration));
  }
}

// The position counts the frames played on top of the seek target; past 32
// bits of milliseconds it stays at the longest time.
TEST(PlayerOps, PositionBeyondThirtyTwoBitsOfMillisecondsStaysInRange) {
  PlayerHarness h({.channels = 1, .sampleRate = 1, .totalSamples = 3000000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->seek(2147000000));  // sample 2147000
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Playing));
  auto framesPlayed = [&h] {
    // The frame count is shared with the run's writes to the scripted device, so it is read under
    // the device's mutex.
    std::lock_guard lock(h.audio.state->mutex);
    return h.audio.state->position;
  };
  const uint32_t pastTheLimit = 500000;  // 2 647 000 000 ms with the seek target
  // The test plays the blocks itself with playOne. Only turns with nothing to play sleep and
  // count, so the loop gives up after about 5000 such idle turns.
  for (int idle = 0; idle < 5000 && framesPlayed() < pastTheLimit;) {
    if (!h.audio.playOne()) {
      platform::sleepMs(1);
      ++idle;
    }
  }
  ASSERT_GE(framesPlayed(), pastTheLimit);
  // At 1 Hz, 2147000 + 500000 frames exceed INT32_MAX milliseconds, so the position stays at the
  // longest time.
  EXPECT_EQ(h.player->position(), INT32_MAX);
  h.player->stop();
}

// 500 ms at 44100 Hz is sample 22050, so the run plays samples 22050 to 44100 and nothing before
// them.
TEST(PlayerOps, SeekWhileStoppedStartsTheNextPlayThere) {
  PlayerHarness h({.totalSamples = 44100});
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->seek(500));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.audio.played(), expectedPcm(h.options, 22050, 44100));
}

// Out-of-range values (prebuffer above 100 %, queue under 10 ms) are refused and leave the
// settings untouched. Valid settings are refused while playing or paused and are accepted only
// after stop.
TEST(PlayerOps, OutputSettingsChangeOnlyWhileStoppedAndInRange) {
  PlayerHarness h({.totalSamples = 4000000});
  OutputSettings defaults = h.player->getOutputSettings();
  EXPECT_EQ(defaults, (OutputSettings{2, 1000, 50, {0, 0, 0, 0}}));

  OutputSettings bad = defaults;
  bad.prebufferPercent = 101;
  EXPECT_FALSE(h.player->setOutputSettings(bad));
  bad = defaults;
  bad.queueLengthMs = 9;
  EXPECT_FALSE(h.player->setOutputSettings(bad));
  EXPECT_EQ(h.player->getOutputSettings(), defaults);

  OutputSettings changed{3, 2000, 25, {0, 0, 0, 0}};
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Playing));
  EXPECT_FALSE(h.player->setOutputSettings(changed));
  h.player->pause();
  EXPECT_FALSE(h.player->setOutputSettings(changed));
  h.player->stop();
  EXPECT_TRUE(h.player->setOutputSettings(changed));
  EXPECT_EQ(h.player->getOutputSettings(), changed);
}

// The test peer opens the output directly. Changing only the prebuffer keeps that device open,
// while a new queue length closes it; the output queue itself refuses a length change while open.
TEST(PlayerOps, UnchangedQueueLengthKeepsAnOpenDevice) {
  PlayerHarness h;
  ASSERT_TRUE(engine::PlayerTestPeer::output(*h.player).openForFormat(2, 44100, 16));
  OutputSettings settings = h.player->getOutputSettings();
  settings.prebufferPercent = 80;
  ASSERT_TRUE(h.player->setOutputSettings(settings));
  EXPECT_TRUE(engine::PlayerTestPeer::output(*h.player).isOpen());
  settings.queueLengthMs = 3000;
  ASSERT_TRUE(h.player->setOutputSettings(settings));
  EXPECT_FALSE(engine::PlayerTestPeer::output(*h.player).isOpen());
}

// The volume is set before any source or device exists, and the scripted device holds that value
// after the run has opened it.
TEST(PlayerOps, VolumeReachesTheDeviceAtOpen) {
  PlayerHarness h({.totalSamples = 1000});
  h.player->setVolume(0x40004000);
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.audio.state->volume, 0x40004000u);
}

// The expected output is the source PCM scaled by the reference routine at 16 bits with that gain,
// so any difference in rounding fails the comparison.
TEST(PlayerOps, EqualizerPreampScalesTheSourcePcm) {
  PlayerHarness h({.totalSamples = 2000});
  engine::EqualizerSettings eq;
  eq.enabled = 1;
  eq.preamp = 62;  // gain 25/256
  h.player->setEqualizer(eq);
  EXPECT_EQ(h.player->getEqualizer(), eq);
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  auto expected = expectedPcm(h.options, 0, 2000);
  referenceGain(expected, 16, 25);
  EXPECT_EQ(h.audio.played(), expected);
}

}  // namespace
}  // namespace qv::test

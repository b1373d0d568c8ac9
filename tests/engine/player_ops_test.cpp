// The Player's operations outside a run's timing: open, seek, position,
// duration, settings.

#include <gtest/gtest.h>

#include "platform/system/thread.h"
#include "support/player_harness.h"

namespace qv::test {
namespace {

using engine::OutputSettings;

TEST(PlayerOps, NothingWorksWithoutASource) {
  PlayerHarness h;
  EXPECT_FALSE(h.player->play());
  h.player->pause();
  EXPECT_FALSE(h.player->seek(0));
  EXPECT_EQ(h.player->position(), 0);
  EXPECT_EQ(h.player->duration(), 0);
  EXPECT_TRUE(h.takeStates().empty());
}

TEST(PlayerOps, OpenOfAnUnknownFileFailsAndTheOldSourceIsClosed) {
  PlayerHarness h;
  ASSERT_TRUE(h.player->open(u"test:a"));
  EXPECT_EQ(h.player->kind(), engine::SourceKind::Wav);
  EXPECT_FALSE(h.player->open(u"/nowhere.mp3"));
  EXPECT_EQ(h.player->kind(), engine::SourceKind::None);
  EXPECT_EQ(h.player->duration(), 0);
}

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

TEST(PlayerOps, DurationTruncatesTowardsZero) {
  PlayerHarness h({.sampleRate = 22050, .totalSamples = 22049});
  ASSERT_TRUE(h.player->open(u"test:a"));
  EXPECT_EQ(h.player->duration(), 999);
}

TEST(PlayerOps, SeekWhileStoppedStartsTheNextPlayThere) {
  PlayerHarness h({.totalSamples = 44100});
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->seek(500));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.audio.played(), expectedPcm(h.options, 22050, 44100));
}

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

TEST(PlayerOps, UnchangedQueueLengthKeepsAnOpenDevice) {
  PlayerHarness h;
  ASSERT_TRUE(h.player->output().openForFormat(2, 44100, 16));
  OutputSettings settings = h.player->getOutputSettings();
  settings.prebufferPercent = 80;
  ASSERT_TRUE(h.player->setOutputSettings(settings));
  EXPECT_TRUE(h.player->output().isOpen());
  settings.queueLengthMs = 3000;
  ASSERT_TRUE(h.player->setOutputSettings(settings));
  EXPECT_FALSE(h.player->output().isOpen());
}

TEST(PlayerOps, VolumeReachesTheDeviceAtOpen) {
  PlayerHarness h({.totalSamples = 1000});
  h.player->setVolume(0x40004000);
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.audio.state->volume, 0x40004000u);
}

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
  engine::scalePcm(expected.data(), static_cast<uint32_t>(expected.size()), 16, 25);
  EXPECT_EQ(h.audio.played(), expected);
}

}  // namespace
}  // namespace qv::test

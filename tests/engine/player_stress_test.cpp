// Random operations from the UI thread against live decoding threads and a
// slow device: run under ThreadSanitizer to find races and deadlocks.

#include <gtest/gtest.h>

#include <random>

#include "support/player_harness.h"

namespace qv::test {
namespace {

TEST(PlayerStress, RandomOperationsNeverDeadlockOrLeakARun) {
  PlayerHarness h({.totalSamples = 30000, .maxFramesPerFill = 3000});
  h.autoplay(true);
  std::mt19937 random(20261216);
  engine::EqualizerSettings eq;
  for (int i = 0; i < 3000; ++i) {
    switch (random() % 9) {
      case 0:
        h.player->open(random() % 5 ? u"test:x" : u"nothing");
        break;
      case 1:
      case 2:
        h.player->play();
        break;
      case 3:
        h.player->pause();
        break;
      case 4:
        h.player->stop();
        break;
      case 5:
        h.player->seek(static_cast<int32_t>(random() % 800));
        break;
      case 6:
        if (random() % 8 == 0) h.player->close();
        break;
      case 7:
        eq.enabled = static_cast<int32_t>(random() % 2);
        eq.preamp = static_cast<int32_t>(random() % 64);
        h.player->setEqualizer(eq);
        break;
      case 8:
        h.player->position();
        h.player->setVolume(static_cast<uint32_t>(random()));
        break;
    }
  }
  h.player->close();
  EXPECT_EQ(h.player->state(), engine::PlayerState::Stopped);
  EXPECT_FALSE(h.player->output().isOpen());
  int started = 0, stopped = 0;
  for (const auto& m : h.takeStates()) {
    started += m.state == 3;
    stopped += m.state == 0;
  }
  EXPECT_GT(started, 10);
  EXPECT_EQ(started, stopped);
}

}  // namespace
}  // namespace qv::test

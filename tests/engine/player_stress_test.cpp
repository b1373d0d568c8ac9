// Random operations from the UI thread against live decoding threads and a
// device: run under ThreadSanitizer to find races and deadlocks.

#include <gtest/gtest.h>

#include <random>

#include "platform/system/thread.h"
#include "support/player_harness.h"
#include "support/player_peer.h"

namespace qv::test {
namespace {

struct StressCase {
  const char* what;
  TestSourceOptions source;
  uint32_t paceFramesPerSecond;  // 0: the device plays blocks as they come
  int operations;
  uint32_t gapMs;         // between operations, as a user's come
  int32_t queueLengthMs;  // 0: the default
};

struct RunCounts {
  int started = 0, stopped = 0;
  void add(const std::vector<StateMessage>& states) {
    for (const auto& m : states) {
      started += m.state == static_cast<int>(State::Starting);
      stopped += m.state == static_cast<int>(State::Stopped);
    }
  }
};

uint32_t devicePosition(PlayerHarness& h) {
  std::lock_guard lock(h.audio.state->mutex);
  return h.audio.state->position;
}

// A resumed run plays on: the device moves, or the run ends, in good time.
void playsOnAfterResume(PlayerHarness& h) {
  const uint32_t before = devicePosition(h);
  ASSERT_TRUE(h.player->play());
  for (int ms = 0; ms < 2000; ++ms) {
    if (devicePosition(h) != before || h.player->state() != State::Playing) return;
    platform::sleepMs(1);
  }
  FAIL() << "the resumed run did not play on";
}

// A run left playing or paused must still end by itself once played on:
// neither the decoding thread nor the device may be stuck.
void playOnToTheEnd(PlayerHarness& h, RunCounts& counts) {
  counts.add(h.takeStates());
  if (h.player->state() == State::Stopped) return;
  h.player->play();  // resumes a paused run
  ASSERT_TRUE(h.waitForState(State::Stopped)) << "the run did not end";
  counts.add(h.takeStates());
}

void randomOperations(const StressCase& c) {
  SCOPED_TRACE(c.what);
  PlayerHarness h(c.source);
  h.pace(c.paceFramesPerSecond);
  if (c.queueLengthMs) {
    engine::OutputSettings settings = h.player->getOutputSettings();
    settings.queueLengthMs = c.queueLengthMs;
    ASSERT_TRUE(h.player->setOutputSettings(settings));
  }
  h.autoplay(true);
  std::mt19937 random(20261216);
  engine::EqualizerSettings eq;
  RunCounts counts;
  for (int i = 0; i < c.operations; ++i) {
    switch (random() % 9) {
      case 0:
        h.player->open(random() % 5 ? u"test:x" : u"nothing");
        break;
      case 1:
      case 2:
        if (h.player->state() == State::Paused) {
          playsOnAfterResume(h);
          if (testing::Test::HasFatalFailure()) return;
        } else {
          h.player->play();
        }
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
    if (c.gapMs) platform::sleepMs(c.gapMs);
    if (i % 100 == 99) {
      playOnToTheEnd(h, counts);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  h.player->close();
  EXPECT_EQ(h.player->state(), engine::PlayerState::Stopped);
  EXPECT_FALSE(engine::PlayerTestPeer::output(*h.player).isOpen());
  counts.add(h.takeStates());
  EXPECT_GT(counts.started, 10);
  EXPECT_EQ(counts.started, counts.stopped);
}

TEST(PlayerStress, RandomOperationsNeverDeadlockOrLeakARun) {
  // At full speed, and with a decoder that sleeps in every fill against a
  // device paced at four times real time and a short queue, operations a few
  // milliseconds apart, so they land while a fill is under way, while the
  // queue is full and while a run drains.
  const StressCase cases[] = {
      {"full speed", {.totalSamples = 30000, .maxFramesPerFill = 3000}, 0, 3000, 0, 0},
      {"slow decoder, paced device",
       {.totalSamples = 30000, .fillDelayMs = 2, .maxFramesPerFill = 3000},
       4 * 44100,
       400,
       5,
       300},
  };
  for (const StressCase& c : cases) randomOperations(c);
}

}  // namespace
}  // namespace qv::test

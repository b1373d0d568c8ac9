// Playback runs of the Player: state messages, prebuffering, draining, and the
// PCM that reaches the device.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/system/thread.h"
#include "support/player_harness.h"

namespace qv::test {
namespace {

using engine::OutputSettings;

// Used to turn block counts into frames and bytes.
constexpr uint32_t kFramesPerBlock = 4096;  // 44100 Hz stereo 16-bit: 16384-byte blocks

// Polls for about ten seconds at most and returns either way, so callers check the outcome
// themselves.
void waitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 10000 && !done(); ++i) platform::sleepMs(1);
}

// Each state message pairs a state (3 starting, 1 playing, 0 stopped, 2 paused in the tests below)
// with a second value that is 0 on a normal end. After the end, the position is back at 0.
TEST(PlayerRun, NormalRunPlaysEveryByteAndReportsStartingPlayingStopped) {
  PlayerHarness h({.totalSamples = 30000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {1, 0}, {0, 0}}));
  EXPECT_EQ(h.audio.played(), expectedPcm(h.options, 0, 30000));
  EXPECT_EQ(h.player->state(), State::Stopped);
  EXPECT_EQ(h.player->position(), 0);
}

// The second play starts at sample 0 again, so the device receives the source's PCM twice in a
// row.
TEST(PlayerRun, PlayAgainAfterTheEndStartsFromTheBeginning) {
  PlayerHarness h({.totalSamples = 5000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(h.player->play());
    ASSERT_TRUE(h.waitForState(State::Stopped));
    h.takeStates();
  }
  auto once = expectedPcm(h.options, 0, 5000);
  auto twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(h.audio.played(), twice);
}

// play still succeeds because the run starts. The failed open then ends it as stopped with 1 as
// the second value, and no playing message is sent.
TEST(PlayerRun, DeviceThatCannotOpenEndsTheRunWithFailure) {
  PlayerHarness h;
  h.audio.state->noDevice = true;
  ASSERT_TRUE(h.player->open(u"test:a"));
  EXPECT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {0, 1}}));
}

// Rates above 768000 Hz are refused before the device opens, as in the queue's format checks, so
// no open is counted.
TEST(PlayerRun, ASourceAtARateNoDeviceTakesEndsTheRunWithFailure) {
  for (uint32_t rate : {768001u, 1000000000u, 2147483647u}) {
    SCOPED_TRACE(rate);
    PlayerHarness h({.sampleRate = rate, .totalSamples = 100000});
    ASSERT_TRUE(h.player->open(u"test:a"));
    EXPECT_TRUE(h.player->play());
    ASSERT_TRUE(h.waitForState(State::Stopped));
    EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {0, 1}}));
    EXPECT_EQ(h.audio.state->opens, 0);
  }
}

// The source fails at sample 20000, after playing began, so the failed stop follows a playing
// message.
TEST(PlayerRun, SourceFailureEndsTheRunWithFailure) {
  PlayerHarness h({.totalSamples = 100000, .failAtSample = 20000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {1, 0}, {0, 1}}));
}

// Without autoplay the device starts but plays nothing, and the first restart records the frames
// queued at that moment. The 1500 ms queue has 17 blocks, and the ninth 4096-frame block crosses
// the threshold.
TEST(PlayerRun, DeviceStartsOncePrebufferThresholdIsQueued) {
  PlayerHarness h({.totalSamples = 200000});
  OutputSettings settings = h.player->getOutputSettings();
  settings.queueLengthMs = 1500;  // threshold 33075 frames at 50 %
  ASSERT_TRUE(h.player->setOutputSettings(settings));
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->play());
  waitUntil([&] { return !h.audio.restarts().empty(); });
  ASSERT_FALSE(h.audio.restarts().empty());
  EXPECT_EQ(h.audio.restarts().front(), 9 * kFramesPerBlock);  // 8 blocks hold 32768 < 33075
  h.player->stop();
}

// Filling every block is the other trigger: with the default 11 blocks, the start comes at 11000
// frames queued.
TEST(PlayerRun, DeviceStartsWhenEveryBlockIsQueuedBelowTheThreshold) {
  // Blocks holding 1000 frames each: 11 blocks never reach 22050 frames.
  PlayerHarness h({.totalSamples = 200000, .maxFramesPerFill = 1000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->play());
  waitUntil([&] { return !h.audio.restarts().empty(); });
  ASSERT_FALSE(h.audio.restarts().empty());
  EXPECT_EQ(h.audio.restarts().front(), 11 * 1000u);
  h.player->stop();
}

// A pause that arrives while the decoding thread decides to start the held
// device: the decision is stalled inside the device's position query, a pause
// is sent from another thread, and the stall lasts until the state reads
// paused (or 300 ms). The device may only be started while the state still
// reads playing, and ends paused.
TEST(PlayerRun, APauseWhileThePrebufferRuleDecidesLeavesTheDevicePaused) {
  // The thresholds tried are 22050 frames at 50 % of the 1000 ms queue and 44100 frames at 100 %.
  for (int32_t percent : {50, 100}) {
    SCOPED_TRACE(testing::Message() << "prebuffer " << percent << " %");
    PlayerHarness h({.totalSamples = 441000});
    OutputSettings settings = h.player->getOutputSettings();
    settings.prebufferPercent = percent;
    ASSERT_TRUE(h.player->setOutputSettings(settings));
    ASSERT_TRUE(h.player->open(u"test:a"));
    const uint32_t threshold = 44100 * static_cast<uint32_t>(percent) / 100;
    std::atomic<bool> sent{false};
    std::atomic<int> restartsWhilePaused{0};
    std::thread pauser;  // started by the decoding thread, joined below
    {
      std::lock_guard lock(h.audio.state->mutex);
      // Runs on the decoding thread inside its position query. Once the written frames reach the
      // threshold, it starts one pause on another thread and holds the query until the pause
      // shows. The start decision therefore sees the state change under it.
      h.audio.state->onPosition = [&h, &sent, &pauser, threshold] {
        uint32_t written;
        {
          std::lock_guard lock(h.audio.state->mutex);
          written = h.audio.state->framesWritten;
        }
        // sent makes the pause fire only once, even though the query repeats.
        if (written < threshold || sent.load()) return;
        pauser = std::thread([&h] { h.player->pause(); });
        sent = true;
        for (int i = 0; i < 300 && h.player->state() != State::Paused; ++i) platform::sleepMs(1);
      };
      // Counts any device start made after the state already reads paused.
      h.audio.state->onRestart = [&h, &restartsWhilePaused] {
        if (h.player->state() == State::Paused) ++restartsWhilePaused;
      };
    }
    ASSERT_TRUE(h.player->play());
    // Waits until the pause was sent and all 11 blocks are at the device before joining the pauser
    // that the hook started.
    waitUntil([&] { return sent.load() && h.audio.queuedCount() == 11; });
    ASSERT_TRUE(sent.load());
    pauser.join();
    EXPECT_EQ(restartsWhilePaused.load(), 0);
    EXPECT_EQ(h.player->state(), State::Paused);
    EXPECT_TRUE(h.audio.paused());
    {
      std::lock_guard lock(h.audio.state->mutex);
      h.audio.state->onPosition = nullptr;
      h.audio.state->onRestart = nullptr;
    }
    h.player->stop();
  }
}

// 1000 frames neither reach the threshold nor fill the queue, yet the run still delivers every
// frame.
TEST(PlayerRun, SourceShorterThanThePrebufferStillPlays) {
  PlayerHarness h({.totalSamples = 1000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.audio.played(), expectedPcm(h.options, 0, 1000));
}

// The held position must not move for 20 ms. The second pause adds paused (2) and then playing to
// the messages, and no sample is lost or repeated.
TEST(PlayerRun, PauseHoldsThePositionAndResumeContinues) {
  // Long enough that the pause lands while playing on a loaded machine.
  PlayerHarness h({.totalSamples = 400000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  waitUntil([&] { return h.player->position() > 100; });
  h.player->pause();
  EXPECT_EQ(h.player->state(), State::Paused);
  int32_t held = h.player->position();
  platform::sleepMs(20);
  EXPECT_EQ(h.player->position(), held);
  h.player->pause();  // pause again resumes
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}}));
  EXPECT_EQ(h.audio.played(), expectedPcm(h.options, 0, 400000));
}

// play is refused while already playing but resumes a paused run; stop then ends with 2 as the
// second value.
TEST(PlayerRun, PlayWhilePausedResumes) {
  PlayerHarness h({.totalSamples = 400000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->play());
  ASSERT_TRUE(h.waitForState(State::Playing));
  EXPECT_FALSE(h.player->play());  // already playing
  h.player->pause();
  EXPECT_TRUE(h.player->play());
  EXPECT_EQ(h.player->state(), State::Playing);
  h.player->stop();
  EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 2}}));
}

// stop returns with the state already stopped and the position back at 0, and the end is reported
// with 2.
TEST(PlayerRun, StopEndsTheRunAndRewinds) {
  PlayerHarness h({.totalSamples = 400000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  waitUntil([&] { return h.player->position() > 100; });
  h.player->stop();
  EXPECT_EQ(h.player->state(), State::Stopped);
  EXPECT_EQ(h.player->position(), 0);
  EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {1, 0}, {0, 2}}));
}

// Fifty play/stop pairs run with no wait between them. Every stop must return, the first message
// is starting, and the last is a stopped state whose second value is not checked.
TEST(PlayerRun, StopRightAfterPlayAlwaysReturns) {
  PlayerHarness h({.totalSamples = 400000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(h.player->play());
    h.player->stop();
    EXPECT_EQ(h.player->state(), State::Stopped);
    auto states = h.takeStates();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), (StateMessage{3, 0}));
    EXPECT_EQ(states.back().state, 0);
  }
}

// 20000 frames fit in 11 blocks (45056 frames), so the run is draining once the device starts.
// Without autoplay nothing has played yet, and stop ends the drain at once with 2.
TEST(PlayerRun, StopDuringTheDrainEndsAtOnce) {
  PlayerHarness h({.totalSamples = 20000});  // fits the queue: decoding ends at once
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->play());
  waitUntil([&] { return !h.audio.restarts().empty(); });  // draining, nobody plays
  h.player->stop();
  EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {1, 0}, {0, 2}}));
  EXPECT_TRUE(h.audio.played().empty());
}

// The seek drops the queued blocks and decodes again from sample 8820. Nothing had played before
// it, so the device receives exactly 8820 to 20000, and the run still ends normally.
TEST(PlayerRun, SeekDuringTheDrainResumesDecodingFromTheTarget) {
  PlayerHarness h({.totalSamples = 20000});
  ASSERT_TRUE(h.player->open(u"test:a"));
  ASSERT_TRUE(h.player->play());
  waitUntil([&] { return !h.audio.restarts().empty(); });
  ASSERT_TRUE(h.player->seek(200));  // sample 8820
  h.autoplay(true);
  ASSERT_TRUE(h.waitForState(State::Stopped));
  EXPECT_EQ(h.audio.played(), expectedPcm(h.options, 8820, 20000));
  EXPECT_EQ(h.takeStates(), (std::vector<StateMessage>{{3, 0}, {1, 0}, {0, 0}}));
}

TEST(PlayerRun, SeekWhilePlayingPlaysOnFromTheTarget) {
  PlayerHarness h({.totalSamples = 400000});  // still playing when the seek comes
  ASSERT_TRUE(h.player->open(u"test:a"));
  h.autoplay(true);
  ASSERT_TRUE(h.player->play());
  // Waits until four blocks' bytes (65536) have played, then turns autoplay off so the played
  // count stays fixed while the seek lands.
  waitUntil([&] { return h.audio.played().size() >= 4 * kFramesPerBlock * 4; });
  h.autoplay(false);
  size_t before = h.audio.played().size();
  ASSERT_TRUE(h.player->seek(1000));  // sample 44100
  // The position reads the target at once. Blocks queued but unplayed at the seek are discarded,
  // so the output splits into a prefix from 0 and everything from 44100 on.
  EXPECT_EQ(h.player->position(), 1000);
  h.autoplay(true);
  ASSERT_TRUE(h.waitForState(State::Stopped));
  auto played = h.audio.played();
  std::vector<uint8_t> head(played.begin(), played.begin() + before);
  std::vector<uint8_t> tail(played.begin() + before, played.end());
  EXPECT_EQ(head, expectedPcm(h.options, 0, before / 4));
  EXPECT_EQ(tail, expectedPcm(h.options, 44100, 400000));
}

}  // namespace
}  // namespace qv::test

// The SDL device against SDL's dummy driver, which takes audio at the real
// pace without a sound card, and against a driver name SDL does not know.
// Each backend starts and ends SDL audio itself, so tests can pick drivers.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "audio_test_blocks.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/sdl_audio.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;
using test::BlockRecorder;
using test::TestBlocks;

// Pulled frames count as played one SDL buffer later; wait for them.
uint32_t settledPosition(const AudioDevice& device, uint32_t expected) {
  for (int i = 0; i < 2000 && device.position() != expected; ++i) std::this_thread::sleep_for(1ms);
  return device.position();
}

const PcmFormat kMono16 = makePcmFormat(1, 8000, 16);
constexpr uint32_t kBlockBytes = 800;  // 400 frames, 50 ms

// Ends the process when it outlives a generous limit: a deadlock would
// otherwise hang the test instead of failing it.
class Watchdog {
 public:
  explicit Watchdog(const char* what)
      : thread_([this, what] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, 20s, [this] { return finished_; })) {
            std::fprintf(stderr, "Watchdog: %s\n", what);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;  // guards finished_
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

class SdlAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    backend = makeSdlAudioBackend();
  }

  std::unique_ptr<AudioDevice> open(const PcmFormat& format) {
    std::unique_ptr<AudioDevice> device;
    EXPECT_EQ(backend->open(format, recorder.callback(), device), AudioOpenResult::Ok);
    return device;
  }

  BlockRecorder recorder;
  std::unique_ptr<AudioBackend> backend;
};

TEST_F(SdlAudio, PlaysBlocksToTheEndInOrder) {
  ASSERT_TRUE(backend->hasDevice());
  TestBlocks blocks({kBlockBytes, kBlockBytes, kBlockBytes});
  auto device = open(kMono16);
  ASSERT_TRUE(device);
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_TRUE(device->prepare(blocks[i]));
    ASSERT_TRUE(device->write(blocks[i]));
  }
  ASSERT_TRUE(recorder.waitFor(3));
  EXPECT_EQ(recorder.blocks(), blocks.all());
  for (auto thread : recorder.threads()) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(settledPosition(*device, 3 * kBlockBytes / 2), 3 * kBlockBytes / 2);
  for (size_t i = 0; i < blocks.size(); ++i) device->unprepare(blocks[i]);
}

TEST_F(SdlAudio, PausedStreamHoldsAndResetReturnsEveryBlock) {
  TestBlocks blocks({kBlockBytes, kBlockBytes, kBlockBytes});
  auto device = open(kMono16);
  ASSERT_TRUE(device);
  device->pause();
  for (size_t i = 0; i < blocks.size(); ++i) device->write(blocks[i]);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device->position(), 0u);
  EXPECT_TRUE(recorder.blocks().empty());

  device->reset();
  ASSERT_EQ(recorder.blocks(), blocks.all());
  for (auto thread : recorder.threads()) EXPECT_EQ(thread, std::this_thread::get_id());
  EXPECT_EQ(device->position(), 0u);

  device->restart();
  device->write(blocks[0]);
  ASSERT_TRUE(recorder.waitFor(4));
  EXPECT_EQ(settledPosition(*device, kBlockBytes / 2), kBlockBytes / 2);
}

TEST_F(SdlAudio, ResetWhilePlayingReturnsEachBlockOnce) {
  TestBlocks blocks({kBlockBytes, kBlockBytes, kBlockBytes, kBlockBytes});
  auto device = open(kMono16);
  ASSERT_TRUE(device);
  device->setVolume(0x80008000);
  for (size_t i = 0; i < blocks.size(); ++i) device->write(blocks[i]);
  ASSERT_TRUE(recorder.waitFor(1));
  device->reset();
  // Played and dropped blocks together: each once, in write order, and none
  // comes back after reset.
  EXPECT_EQ(recorder.blocks(), blocks.all());
  EXPECT_EQ(device->position(), 0u);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(recorder.blocks().size(), blocks.size());
  EXPECT_EQ(device->position(), 0u);
}

// The owner pauses and restarts while holding the lock its callback takes;
// a device calling back under SDL's own lock would hang here.
TEST_F(SdlAudio, CallbackMayTakeALockHeldAroundPauseAndRestart) {
  TestBlocks blocks({kBlockBytes, kBlockBytes, kBlockBytes});
  std::mutex ownerLock;
  auto record = recorder.callback();
  std::unique_ptr<AudioDevice> device;
  ASSERT_EQ(backend->open(
                kMono16,
                [&](AudioBlock* block) {
                  std::lock_guard lock(ownerLock);
                  record(block);
                },
                device),
            AudioOpenResult::Ok);
  for (size_t i = 0; i < blocks.size(); ++i) device->write(blocks[i]);
  Watchdog watchdog("the block-done callback deadlocked against pause or restart");
  while (recorder.blocks().size() < blocks.size()) {
    {
      // Held a while first, so a block finishing meets the lock taken.
      std::lock_guard lock(ownerLock);
      std::this_thread::sleep_for(5ms);
      device->pause();
      device->restart();
      device->position();
    }
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(recorder.blocks(), blocks.all());
}

TEST_F(SdlAudio, EveryPlayableWidthPlays) {
  for (const PcmFormat& format :
       {makePcmFormat(2, 8000, 24), makePcmFormat(1, 8000, 32), makePcmFormat(2, 11025, 8)}) {
    SCOPED_TRACE(format.bitsPerSample);
    BlockRecorder played;
    TestBlocks blocks({format.blockAlign * 400u});
    std::unique_ptr<AudioDevice> device;
    ASSERT_EQ(backend->open(format, played.callback(), device), AudioOpenResult::Ok);
    device->write(blocks[0]);
    ASSERT_TRUE(played.waitFor(1));
    EXPECT_EQ(settledPosition(*device, 400u), 400u);
  }
}

TEST_F(SdlAudio, RefusesFormatsItCannotPlay) {
  std::unique_ptr<AudioDevice> device;
  for (const PcmFormat& format : {makePcmFormat(2, 8000, 12), makePcmFormat(0, 8000, 16),
                                  makePcmFormat(2, 0, 16), makePcmFormat(9, 8000, 16)}) {
    EXPECT_EQ(backend->open(
                  format, [](AudioBlock*) {}, device),
              AudioOpenResult::Failed);
    EXPECT_FALSE(device);
  }
}

// About 100 ms of sound at every rate: a power of two of frames, 4096 at the
// common rates, scaled with the rate.
TEST(SdlAudioRules, TheDeviceBufferHoldsAboutATenthOfASecondAtEveryRate) {
  struct Case {
    uint32_t rate;
    uint32_t frames;
  };
  const Case cases[] = {{8000, 1024},  {11025, 1024},   {16000, 2048},   {22050, 2048},
                        {32000, 4096}, {44100, 4096},   {48000, 4096},   {88200, 8192},
                        {96000, 8192}, {176400, 16384}, {192000, 16384}, {384000, 32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(sdlBufferFrames(c.rate), c.frames);
    const double ms = c.frames * 1000.0 / c.rate;
    EXPECT_GE(ms, 80.0);
    EXPECT_LE(ms, 130.0);
  }
}

// A device is lost after five seconds without a pull, six before the first
// pull after a start: a loaded machine must not end a run by mistake.
TEST(SdlAudioRules, ADeviceIsTakenForLostAfterFiveSecondsWithoutAPull) {
  struct Case {
    std::chrono::milliseconds since;
    bool pulledSinceStart;
    bool overdue;
  };
  const Case cases[] = {{1500ms, true, false},  {4990ms, true, false}, {5010ms, true, true},
                        {5990ms, false, false}, {6010ms, false, true}, {60s, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since.count());
    EXPECT_EQ(sdlPullOverdue(c.since, c.pulledSinceStart, SdlStallLimits{}), c.overdue);
  }
}

// SDL's disk driver pulls as often as SDL_DISKAUDIODELAY says: a device that
// pulls often is never lost, one that stops pulling is lost once the limit
// (short here) has passed with data waiting.
TEST(SdlAudioStall, ADeviceThatStopsPullingIsLostAfterTheLimit) {
  struct Case {
    const char* pullEveryMs;
    bool lost;
  };
  const SdlStallLimits limits{300ms, 600ms};
  for (const Case& c : {Case{"40", false}, Case{"1000", true}}) {
    SCOPED_TRACE(c.pullEveryMs);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", c.pullEveryMs, 1);
    auto backend = makeSdlAudioBackend(limits);
    BlockRecorder recorder;
    std::unique_ptr<AudioDevice> device;
    ASSERT_EQ(backend->open(kMono16, recorder.callback(), device), AudioOpenResult::Ok);
    // 4 s of sound: every 40 ms pull takes 128 ms of it, so data waits throughout.
    TestBlocks blocks(std::vector<uint32_t>(80, kBlockBytes));
    for (size_t i = 0; i < blocks.size(); ++i) ASSERT_TRUE(device->write(blocks[i]));
    bool lost = false;
    for (auto end = std::chrono::steady_clock::now() + 1000ms;
         !lost && std::chrono::steady_clock::now() < end;)
      if (!(lost = device->lost())) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(lost, c.lost);
    device->reset();
    device.reset();
  }
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(SdlAudioWithoutDriver, HasNoDevice) {
  setenv("SDL_AUDIODRIVER", "nonexistent", 1);
  auto backend = makeSdlAudioBackend();
  EXPECT_FALSE(backend->hasDevice());
  std::unique_ptr<AudioDevice> device;
  EXPECT_EQ(backend->open(
                kMono16, [](AudioBlock*) {}, device),
            AudioOpenResult::NoDevice);
  EXPECT_FALSE(device);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace qv::platform

/*
 * Exercises an audio backend that plays written blocks into a PcmSink callback instead of a real
 * device, optionally paced to a frame rate. The fixture builds the backend from options carrying
 * the sink recorder and a shared monitor, opens a device whose completion callback feeds a
 * BlockRecorder, and each test then drives write, pause, restart and reset. Results are checked
 * three ways: the blocks handed back, the bytes that reached the sink, and the device's frame
 * position, plus the monitor's counters. The paced tests bound the position by elapsed wall-clock
 * time rather than by fixed sleeps.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio_test_blocks.h"
#include "platform/audio/audio_device.h"
#include "platform/system/event.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;
using test::BlockRecorder;
using test::TestBlocks;

// Collects what reaches the sink.
class SinkRecorder {
 public:
  PcmSink sink() {
    // The callback captures this, so the recorder must outlive the backend; appending under the
    // mutex lets bytes() and formats() be read while playback is still delivering data.
    return [this](const PcmFormat& format, const uint8_t* data, uint32_t size) {
      std::lock_guard lock(mutex_);
      formats_.push_back(format);
      bytes_.insert(bytes_.end(), data, data + size);
    };
  }
  std::vector<uint8_t> bytes() const {
    // Returns a copy, so callers compare against it without holding the lock.
    std::lock_guard lock(mutex_);
    return bytes_;
  }
  std::vector<PcmFormat> formats() const {
    std::lock_guard lock(mutex_);
    return formats_;
  }

 private:
  mutable std::mutex mutex_;  // guards the fields below
  std::vector<uint8_t> bytes_;
  std::vector<PcmFormat> formats_;
};

const PcmFormat kStereo16 = makePcmFormat(2, 8000, 16);  // 4 bytes a frame
const PcmFormat kMono16 = makePcmFormat(1, 8000, 16);    // 2 bytes a frame

class OfflineAudio : public ::testing::Test {
 protected:
  // The unpaced tests pass the default 0, the paced ones pass 8000. The backend is kept in the
  // fixture so it lives as long as the test's device.
  std::unique_ptr<AudioDevice> open(const PcmFormat& format, uint32_t framesPerSecond = 0) {
    OfflineAudioOptions options;
    options.sink = sink.sink();
    options.framesPerSecond = framesPerSecond;
    options.monitor = monitor;
    backend = makeOfflineAudioBackend(options);
    std::unique_ptr<AudioDevice> device;
    // EXPECT rather than ASSERT because ASSERT can only return from void functions; callers check
    // the returned pointer with ASSERT_TRUE instead.
    EXPECT_EQ(backend->open(format, recorder.callback(), device), AudioOpenResult::Ok);
    return device;
  }

  SinkRecorder sink;
  BlockRecorder recorder;
  std::shared_ptr<OfflineAudioMonitor> monitor = std::make_shared<OfflineAudioMonitor>();
  std::unique_ptr<AudioBackend> backend;
};

TEST_F(OfflineAudio, PlaysBlocksInWriteOrderIntoTheSink) {
  // The last block ends in two bytes short of a frame: they reach the sink
  // but do not count as a frame.
  TestBlocks blocks({16, 8, 14});
  auto device = open(kStereo16);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->format(), kStereo16);
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_TRUE(device->prepare(blocks[i]));
    ASSERT_TRUE(device->write(blocks[i]));
  }
  ASSERT_TRUE(recorder.waitFor(3));
  EXPECT_EQ(recorder.blocks(), blocks.all());
  // Completion callbacks must arrive on the backend's own thread, never on the thread that wrote
  // the blocks.
  for (auto thread : recorder.threads()) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(sink.bytes(), blocks.bytes());
  for (const PcmFormat& format : sink.formats()) EXPECT_EQ(format, kStereo16);
  // 16 bytes are 4 frames of 4 bytes, 8 are 2, and 14 are 3 with 2 bytes left over, giving 9.
  EXPECT_EQ(device->position(), 4u + 2u + 3u);
}

TEST_F(OfflineAudio, PausedStreamKeepsItsBlocksUntilRestart) {
  TestBlocks blocks({8, 8});
  auto device = open(kStereo16);
  device->pause();
  EXPECT_TRUE(monitor->paused);
  device->write(blocks[0]);
  device->write(blocks[1]);
  // Gives playback time to run, so that a pause which had no effect would show up as returned
  // blocks or sink bytes.
  std::this_thread::sleep_for(30ms);
  EXPECT_TRUE(recorder.blocks().empty());
  EXPECT_TRUE(sink.bytes().empty());
  EXPECT_EQ(device->position(), 0u);

  device->restart();
  EXPECT_FALSE(monitor->paused);
  ASSERT_TRUE(recorder.waitFor(2));
  EXPECT_EQ(recorder.blocks(), blocks.all());
  EXPECT_EQ(device->position(), 4u);
}

TEST_F(OfflineAudio, ResetReturnsQueuedBlocksAtOnceAndStartsCountingAgain) {
  TestBlocks blocks({8, 8, 8});
  auto device = open(kStereo16);
  device->write(blocks[0]);
  ASSERT_TRUE(recorder.waitFor(1));
  EXPECT_EQ(device->position(), 2u);

  device->pause();
  device->write(blocks[1]);
  device->write(blocks[2]);
  // Reset comes while paused with two blocks queued, so neither has been played.
  device->reset();
  // Both dropped blocks are back before reset returns, on this thread.
  ASSERT_EQ(recorder.blocks(), blocks.all());
  // Entries 1 and 2 are the dropped blocks, returned synchronously by reset rather than by the
  // playback thread.
  EXPECT_EQ(recorder.threads()[1], std::this_thread::get_id());
  EXPECT_EQ(recorder.threads()[2], std::this_thread::get_id());
  EXPECT_EQ(device->position(), 0u);
  EXPECT_EQ(monitor->resets, 1u);

  device->restart();
  device->write(blocks[1]);
  ASSERT_TRUE(recorder.waitFor(4));
  // The count started again from 0 at reset, so one 8-byte block gives 2 frames.
  EXPECT_EQ(device->position(), 2u);
  // Dropped blocks never reached the sink.
  std::vector<uint8_t> expected(blocks[0].data, blocks[0].data + 8);
  expected.insert(expected.end(), blocks[1].data, blocks[1].data + 8);
  EXPECT_EQ(sink.bytes(), expected);
}

TEST_F(OfflineAudio, ResetWaitsForACallbackInFlight) {
  TestBlocks blocks({8, 8});
  ManualResetEvent entered;
  ManualResetEvent release;
  OfflineAudioOptions options;
  // Default options here, with no sink or monitor; only the callback's blocking matters.
  backend = makeOfflineAudioBackend(options);
  std::unique_ptr<AudioDevice> device;
  auto record = recorder.callback();
  ASSERT_EQ(backend->open(
                kStereo16,
                [&](AudioBlock* block) {
                  record(block);
                  // Only the first block blocks, holding the callback in flight until release is
                  // set.
                  if (block == &blocks[0]) {
                    entered.set();
                    release.wait();
                  }
                },
                device),
            AudioOpenResult::Ok);
  device->write(blocks[0]);
  entered.wait();
  device->pause();
  device->write(blocks[1]);

  std::atomic<bool> resetDone{false};
  std::thread resetter([&] {
    device->reset();
    resetDone = true;
  });
  // While the callback is held, reset must still be waiting after 50 ms.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(resetDone);
  release.set();
  resetter.join();
  EXPECT_EQ(recorder.blocks(), blocks.all());
}

TEST_F(OfflineAudio, DestroyingDropsQueuedBlocksWithoutCallbacks) {
  TestBlocks blocks({8, 8});
  auto device = open(kStereo16);
  EXPECT_EQ(monitor->openStreams, 1u);
  device->pause();
  device->write(blocks[0]);
  device->write(blocks[1]);
  // Destroying the device drops both queued blocks without any callback, and the monitor's open
  // stream count falls from 1 back to 0.
  device.reset();
  EXPECT_EQ(monitor->openStreams, 0u);
  EXPECT_TRUE(recorder.blocks().empty());
  EXPECT_TRUE(sink.bytes().empty());
}

TEST_F(OfflineAudio, RefusesBadWrites) {
  TestBlocks blocks({8});
  auto device = open(kStereo16);
  device->pause();
  ASSERT_TRUE(device->write(blocks[0]));
  // A block still in the queue is refused if written again.
  EXPECT_FALSE(device->write(blocks[0]));  // already queued
  // A default-constructed block given only a length is refused by both prepare and write.
  AudioBlock empty;
  empty.length = 8;
  EXPECT_FALSE(device->prepare(empty));
  EXPECT_FALSE(device->write(empty));
}

TEST_F(OfflineAudio, RemembersTheVolume) {
  auto device = open(kStereo16);
  device->setVolume(0x4000C000);
  // The monitor records the value exactly as it was passed.
  EXPECT_EQ(monitor->volume, 0x4000C000u);
}

TEST(OfflineAudioOpen, AnswersAsTheOptionsSay) {
  struct Case {
    const char* name;
    OfflineAudioOptions options;
    PcmFormat format;
    bool hasDevice;
    std::vector<AudioOpenResult> answers;
  };
  OfflineAudioOptions noDevice, fail, busy;
  noDevice.noDevice = true;
  fail.failOpens = true;
  // The first two opens answer Busy and later ones succeed, as the case's four answers show.
  busy.busyOpens = 2;
  // 0 bits per sample makes a zero-byte frame, which open rejects with Failed.
  const PcmFormat noFrames = makePcmFormat(2, 8000, 0);
  const std::vector<Case> cases = {
      {"no device", noDevice, kStereo16, false, {AudioOpenResult::NoDevice}},
      {"failing", fail, kStereo16, true, {AudioOpenResult::Failed, AudioOpenResult::Failed}},
      {"busy twice",
       busy,
       kStereo16,
       true,
       {AudioOpenResult::Busy, AudioOpenResult::Busy, AudioOpenResult::Ok, AudioOpenResult::Ok}},
      {"empty frames", {}, noFrames, true, {AudioOpenResult::Failed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfflineAudioOptions options = c.options;
    options.monitor = std::make_shared<OfflineAudioMonitor>();
    auto backend = makeOfflineAudioBackend(options);
    EXPECT_EQ(backend->hasDevice(), c.hasDevice);
    // Each case's answers are successive opens on the same backend.
    for (AudioOpenResult expected : c.answers) {
      std::unique_ptr<AudioDevice> device;
      EXPECT_EQ(backend->open(
                    c.format, [](AudioBlock*) {}, device),
                expected);
      // A device is handed back only when the open answers Ok.
      EXPECT_EQ(device != nullptr, expected == AudioOpenResult::Ok);
    }
    // openCalls counts every attempt; no stream stays open because each device is destroyed at the
    // end of its loop pass.
    EXPECT_EQ(options.monitor->openCalls, c.answers.size());
    EXPECT_EQ(options.monitor->openStreams, 0u);
  }
}

// Paced streams: bounds that hold however slowly the machine runs.
class PacedOfflineAudio : public OfflineAudio {
 protected:
  static constexpr uint32_t kFramesPerSecond = 8000;
  static constexpr uint32_t kBlockFrames = 400;  // 50 ms
  using Clock = std::chrono::steady_clock;

  // The most frames the pace allows since start, plus one step of slack.
  static uint64_t framesAllowedSince(Clock::time_point start) {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    // Microseconds times 8000 divided by a million, plus 80 frames (10 ms) of slack; at 100 ms
    // that is 800 + 80 = 880.
    return uint64_t(elapsed.count()) * kFramesPerSecond / 1000000 + kFramesPerSecond / 100;
  }
};

TEST_F(PacedOfflineAudio, NeverRunsAheadOfThePace) {
  // Each block is 800 bytes, so 400 mono 16-bit frames.
  TestBlocks blocks({kBlockFrames * 2, kBlockFrames * 2, kBlockFrames * 2, kBlockFrames * 2});
  auto device = open(kMono16, kFramesPerSecond);
  const auto start = Clock::now();
  for (size_t i = 0; i < blocks.size(); ++i) device->write(blocks[i]);
  bool sawMidBlock = false;
  while (recorder.blocks().size() < blocks.size()) {
    const uint32_t position = device->position();
    EXPECT_LE(position, framesAllowedSince(start));
    // A position that is not a multiple of 400 shows the count advancing inside a block.
    sawMidBlock = sawMidBlock || position % kBlockFrames != 0;
    std::this_thread::sleep_for(2ms);
    // Bounds the loop so a stalled stream fails the test instead of hanging it.
    ASSERT_LT(Clock::now() - start, 10s);
  }
  EXPECT_GE(Clock::now() - start, 200ms);  // 1600 frames at 8000 a second
  EXPECT_EQ(recorder.blocks(), blocks.all());
  EXPECT_EQ(device->position(), 4 * kBlockFrames);
  EXPECT_EQ(sink.bytes(), blocks.bytes());
  // The position moves within a block, not only at its end.
  EXPECT_TRUE(sawMidBlock);
}

TEST_F(PacedOfflineAudio, PauseHoldsThePositionMidBlock) {
  TestBlocks blocks({kBlockFrames * 2, kBlockFrames * 2});
  auto device = open(kMono16, kFramesPerSecond);
  device->write(blocks[0]);
  device->write(blocks[1]);
  ASSERT_TRUE(recorder.waitFor(1));
  device->pause();
  const uint32_t held = device->position();
  const size_t returned = recorder.blocks().size();
  // The first block has been returned, so at least its 400 frames are counted.
  EXPECT_GE(held, kBlockFrames);
  std::this_thread::sleep_for(60ms);
  // While paused, the position and the number of returned blocks stay put.
  EXPECT_EQ(device->position(), held);
  EXPECT_EQ(recorder.blocks().size(), returned);

  device->restart();
  ASSERT_TRUE(recorder.waitFor(2));
  EXPECT_EQ(device->position(), 2 * kBlockFrames);
}

TEST_F(PacedOfflineAudio, ResetDropsTheBlockPlaying) {
  TestBlocks blocks({kBlockFrames * 2});
  auto device = open(kMono16, kFramesPerSecond);
  device->write(blocks[0]);
  // Reset right after the write returns the block at once, although its 50 ms of play has barely
  // begun.
  device->reset();
  EXPECT_EQ(recorder.blocks(), blocks.all());
  EXPECT_EQ(device->position(), 0u);
  // Waits longer than the block lasts, showing that nothing resumes playing it and the position
  // stays 0.
  std::this_thread::sleep_for(70ms);
  EXPECT_EQ(device->position(), 0u);
  EXPECT_TRUE(sink.bytes().empty());
}

}  // namespace
}  // namespace qv::platform

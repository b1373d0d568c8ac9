/*
 * Tests the output queue: first the pure sizing functions, then a queue built over a scripted
 * audio backend. The backend's shared state counts device opens, can report a busy or missing
 * device, and plays queued blocks on demand. The device tests open a format with openForFormat,
 * move blocks through acquireBlock and submitBlock, and then read back block counts, queued and
 * played frames, the device's volume and its pause state. A block that was acquired but not
 * submitted stays the next one handed out, and several tests depend on that.
 */
#include "engine/output_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/scripted_audio.h"

namespace qv::engine {
namespace {

struct BlockCase {
  uint32_t channels, rate, bits;
  int32_t size;
};

TEST(OutputQueueSizes, BlockSizeFollowsTheFormat) {
  // Frames of 3, 5, 6 or 7 channels, or of 24-bit samples, need not divide a power of two. For
  // example, 3 channels of 16 bits make 6-byte frames, and 2730 of them fill 16380 of 16384 bytes.
  const BlockCase cases[] = {
      {1, 8000, 8, 1024},
      {1, 11025, 8, 1024},
      {1, 22050, 16, 4096},
      {2, 22050, 16, 8192},
      {2, 32000, 16, 16384},
      {2, 44100, 16, 16384},
      {2, 48000, 16, 16384},
      {1, 11025, 16, 2048},
      {2, 12000, 16, 8192},
      // Lowered to whole frames where the frame does not divide the size.
      {3, 44100, 16, 16380},
      {5, 44100, 16, 16380},
      {6, 48000, 16, 16380},
      {7, 22050, 16, 8190},
      {3, 8000, 8, 2046},
      {2, 44100, 24, 16380},
      {1, 8000, 24, 2046},
      {8, 44100, 32, 16384},
      {5, 11025, 32, 4080},
  };
  for (const auto& c : cases)
    EXPECT_EQ(blockSizeFor(c.channels, c.rate, c.bits), c.size)
        << c.channels << "ch " << c.rate << "Hz " << c.bits << "bit";
}

TEST(OutputQueueSizes, BlockCountFollowsTheQueueLength) {
  // Every expected count equals the truncated quotient of queue bytes over block size, plus one,
  // with a floor of two. For example, 1500 ms at 176400 bytes/s is 264600 bytes, which is 16 whole
  // blocks, so the count is 17.
  const uint32_t cdRate = 176400;  // 44100 Hz stereo 16-bit
  EXPECT_EQ(blockCountFor(1000, cdRate, 16384), 11u);
  EXPECT_EQ(blockCountFor(1500, cdRate, 16384), 17u);
  EXPECT_EQ(blockCountFor(5000, cdRate, 16384), 54u);
  EXPECT_EQ(blockCountFor(10, cdRate, 16384), 2u);  // formula gives 1
  EXPECT_EQ(blockCountFor(1, 8000, 1024), 2u);      // formula gives 1 from 0
}

// Members are built in declaration order, so the scripted audio exists before its backend, and the
// backend exists before the queue built over it.
class OutputQueueTest : public ::testing::Test {
 protected:
  test::ScriptedAudio audio;
  std::unique_ptr<platform::AudioBackend> backend = audio.backend();
  OutputQueue queue{*backend};
};

// The 10 ms bound is inclusive. The 17 blocks match blockCountFor(1500, 176400, 16384). Once the
// device is open, a new length is refused and the old one is kept.
TEST_F(OutputQueueTest, QueueLengthIsRefusedBelowTenMsAndWhileOpen) {
  EXPECT_FALSE(queue.setQueueLength(9));
  EXPECT_TRUE(queue.setQueueLength(10));
  EXPECT_TRUE(queue.setQueueLength(1500));
  ASSERT_TRUE(queue.openForFormat(2, 44100, 16));
  EXPECT_EQ(queue.blockCount(), 17u);
  EXPECT_EQ(queue.blockSize(), 16384);
  EXPECT_FALSE(queue.setQueueLength(1000));
  EXPECT_EQ(queue.queueLength(), 1500u);
}

// Reopening with the same format leaves the device alone, so the unsubmitted block is still next.
// A different format reopens the device and resizes the blocks: 4096 bytes for 22050 Hz mono
// 16-bit, as in the size table.
TEST_F(OutputQueueTest, SameFormatKeepsTheDeviceAndOtherFormatsReopen) {
  ASSERT_TRUE(queue.openForFormat(2, 44100, 16));
  OutputBlock* first = queue.acquireBlock();
  ASSERT_TRUE(queue.openForFormat(2, 44100, 16));
  EXPECT_EQ(audio.state->opens, 1);
  EXPECT_EQ(queue.acquireBlock(), first);
  ASSERT_TRUE(queue.openForFormat(1, 22050, 16));
  EXPECT_EQ(audio.state->opens, 2);
  EXPECT_EQ(queue.blockSize(), 4096);
}

// With two busy replies, the third attempt succeeds and three opens are counted. Ten busy replies
// use up every attempt and leave the queue closed.
TEST_F(OutputQueueTest, BusyDeviceIsRetriedUpToTenTimes) {
  audio.state->busyOpens = 2;
  ASSERT_TRUE(queue.openForFormat(2, 44100, 16));
  EXPECT_EQ(audio.state->opens, 3);
  queue.closeDevice();
  audio.state->busyOpens = 10;
  EXPECT_FALSE(queue.openForFormat(2, 44100, 16));
  EXPECT_FALSE(queue.isOpen());
}

// A missing device fails the open before any open is counted.
TEST_F(OutputQueueTest, NoDeviceFailsTheOpen) {
  audio.state->noDevice = true;
  EXPECT_FALSE(queue.openForFormat(2, 44100, 16));
  EXPECT_EQ(audio.state->opens, 0);
}

// The queue is sized from the format, so a format no device plays (a header
// claiming 2 GHz would size gigabytes of blocks) is refused before the device
// opens or any block is allocated.
TEST_F(OutputQueueTest, FormatsBeyondAnyDeviceAreRefusedBeforeTheQueueIsSized) {
  struct Case {
    uint32_t channels, rate, bits;
    bool opens;
  };
  // 768000 Hz, 1 to 8 channels, and 8, 16 or 32 bits all open. A higher rate, a zero rate or
  // channel count, 9 channels, or 12 or 0 bits are refused.
  const Case cases[] = {
      {2, 768000, 16, true},      {8, 768000, 32, true},      {1, 1, 8, true},
      {2, 768001, 16, false},     {2, 1000000000, 16, false}, {2, 2147483647, 16, false},
      {1, 4294967295u, 8, false}, {2, 0, 16, false},          {0, 44100, 16, false},
      {9, 44100, 16, false},      {2, 44100, 12, false},      {2, 44100, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.channels << " channels, " << c.rate << " Hz, " << c.bits << " bits");
    // closeDevice at the end of each case means every case starts closed, so the open count rises
    // by one only for accepted formats.
    const int opensBefore = audio.state->opens;
    EXPECT_EQ(queue.openForFormat(c.channels, c.rate, c.bits), c.opens);
    EXPECT_EQ(queue.isOpen(), c.opens);
    EXPECT_EQ(audio.state->opens - opensBefore, c.opens ? 1 : 0);
    queue.closeDevice();
  }
}

// A block with nothing in it never reaches the device and is handed out again. Its 400 bytes later
// count as 100 stereo 16-bit frames, and after that the next block is a different one.
TEST_F(OutputQueueTest, EmptyBlockWritesNothingAndStaysNext) {
  ASSERT_TRUE(queue.openForFormat(2, 44100, 16));
  OutputBlock* block = queue.acquireBlock();
  block->filled = block->length = 0;
  queue.submitBlock(block);
  EXPECT_EQ(audio.queuedCount(), 0u);
  EXPECT_EQ(queue.acquireBlock(), block);
  block->filled = block->length = 400;
  queue.submitBlock(block);
  EXPECT_EQ(queue.queuedBlocks(), 1u);
  EXPECT_EQ(queue.framesQueued(), 100);
  EXPECT_NE(queue.acquireBlock(), block);
}

TEST_F(OutputQueueTest, ResetReleasesAWaitingProducerWithBlockZero) {
  ASSERT_TRUE(queue.setQueueLength(10));
  ASSERT_TRUE(queue.openForFormat(2, 44100, 16));
  ASSERT_EQ(queue.blockCount(), 2u);
  OutputBlock* blockZero = queue.acquireBlock();
  // 10 ms gives two blocks. The first acquire in this loop returns blockZero again, because it was
  // never submitted. Both blocks therefore end up at the device, and the producer's acquireBlock
  // has to wait.
  for (int i = 0; i < 2; ++i) {
    OutputBlock* block = queue.acquireBlock();
    block->filled = block->length = 16384;
    queue.submitBlock(block);
  }
  std::atomic<OutputBlock*> got{nullptr};
  std::thread producer([&] { got = queue.acquireBlock(); });
  // The sleep gives the producer time to reach its wait; the check only shows that it has not
  // returned yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(got.load(), nullptr);  // every block is at the device
  // The reset drops the queued blocks, zeroes the played count, pauses the device, and releases
  // the waiting producer with block zero.
  queue.resetQueue();
  producer.join();
  EXPECT_EQ(got.load(), blockZero);
  EXPECT_EQ(queue.queuedBlocks(), 0u);
  EXPECT_EQ(queue.playedFrames(), 0u);
  EXPECT_TRUE(audio.paused());
}

// playOne plays one queued block and returns it, so its 16384 bytes count as 4096 played frames.
TEST_F(OutputQueueTest, PlayedBlocksComeBackAndCountAsPlayed) {
  ASSERT_TRUE(queue.openForFormat(2, 44100, 16));
  OutputBlock* block = queue.acquireBlock();
  block->filled = block->length = 16384;
  queue.submitBlock(block);
  EXPECT_FALSE(queue.allPlayed());
  ASSERT_TRUE(audio.playOne());
  EXPECT_TRUE(queue.allPlayed());
  EXPECT_EQ(queue.queuedBlocks(), 0u);
  EXPECT_EQ(queue.playedFrames(), 4096u);
}

// A volume set while the device is closed is applied when it opens. Once the device is open, a new
// volume reaches it at once.
TEST_F(OutputQueueTest, VolumeIsRememberedForTheNextOpen) {
  queue.setVolume(0x80008000);
  ASSERT_TRUE(queue.openForFormat(2, 44100, 16));
  EXPECT_EQ(audio.state->volume, 0x80008000u);
  queue.setVolume(0x10001000);
  EXPECT_EQ(audio.state->volume, 0x10001000u);
}

}  // namespace
}  // namespace qv::engine

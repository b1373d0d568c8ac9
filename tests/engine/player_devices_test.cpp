// The Player on the real device backends: the offline device's PCM across
// seeks, and real-time playback through SDL's dummy audio driver.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "engine/player.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "platform/system/thread.h"
#include "support/test_source.h"

namespace qv::test {
namespace {

using engine::MsgStateChanged;

bool isStopped(const platform::PostedMessage& m) {
  return m.message == MsgStateChanged && m.first == 0;
}

TEST(PlayerDevices, OfflineDeviceGetsExactlyTheSourcePcmAcrossSeeks) {
  TestSourceOptions source{.totalSamples = 441000, .maxFramesPerFill = 1500};
  std::mutex mutex;  // the sink runs on the device's thread
  std::vector<uint8_t> played;
  platform::OfflineAudioOptions audio;
  audio.framesPerSecond = 441000;  // ten times real time: seeks land mid-run
  audio.sink = [&](const platform::PcmFormat&, const uint8_t* data, uint32_t size) {
    std::lock_guard lock(mutex);
    played.insert(played.end(), data, data + size);
  };
  platform::MessageQueue messages;
  auto player =
      engine::Player::create({platform::makeOfflineAudioBackend(audio), testSourceFactory(source)});
  player->setNotifyWindow(&messages);
  ASSERT_TRUE(player->open(u"test:a"));
  ASSERT_TRUE(player->play());
  // Seek once some of the start has played, however slowly this machine runs.
  for (int i = 0; i < 10000; ++i) {
    {
      std::lock_guard lock(mutex);
      if (!played.empty()) break;
    }
    platform::sleepMs(1);
  }
  ASSERT_TRUE(player->seek(8000));  // sample 352800
  ASSERT_TRUE(messages.waitFor(isStopped, 10000));
  player.reset();

  // What played is a prefix from 0, then everything from the seek target on.
  const size_t frameBytes = 4;
  auto tail = expectedPcm(source, 352800, 441000);
  ASSERT_GE(played.size(), tail.size());
  size_t headBytes = played.size() - tail.size();
  EXPECT_EQ(headBytes % frameBytes, 0u);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), played.begin() + headBytes));
  auto head = expectedPcm(source, 0, headBytes / frameBytes);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), played.begin()));
  EXPECT_GT(headBytes, 0u);
}

TEST(PlayerDevices, SdlDummyDriverPlaysAShortRunInRealTime) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TestSourceOptions source{.totalSamples = 44100};  // 1 s
  platform::MessageQueue messages;
  auto player =
      engine::Player::create({platform::makeSdlAudioBackend(), testSourceFactory(source)});
  player->setNotifyWindow(&messages);
  ASSERT_TRUE(player->open(u"test:a"));
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(player->play());
  ASSERT_TRUE(messages.waitFor(isStopped, 10000));
  auto elapsed = std::chrono::steady_clock::now() - start;
  std::vector<std::pair<uintptr_t, intptr_t>> states;
  for (const auto& m : messages.take())
    if (m.message == MsgStateChanged) states.emplace_back(m.first, m.second);
  EXPECT_EQ(states, (std::vector<std::pair<uintptr_t, intptr_t>>{{3, 0}, {1, 0}, {0, 0}}));
  // No faster than the sound lasts, and well short of twice as long (half the
  // rate): the start and the drain take about a tenth more, up to four tenths
  // on a heavily loaded machine.
  const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  EXPECT_GE(elapsedMs, 950);
  EXPECT_LT(elapsedMs, 1750);
}

// A device that goes away (its sound server ended) stops returning blocks: the
// run must end with the failure flag whether the decoding thread was waiting
// for a free block or draining the end, and the next play opens a new device.
TEST(PlayerDevices, LostDeviceEndsTheRunAsFailedAndTheNextPlayOpensAgain) {
  struct Case {
    const char* where;
    uint32_t totalSamples;  // 441000: longer than the queue; 20000: fits in it
  };
  for (const Case& c : {Case{"waiting for a block", 441000}, Case{"draining", 20000}}) {
    SCOPED_TRACE(c.where);
    TestSourceOptions source{.totalSamples = c.totalSamples};
    platform::OfflineAudioOptions audio;
    audio.framesPerSecond = 441000;
    audio.loseAfterBlocks = 1;
    audio.monitor = std::make_shared<platform::OfflineAudioMonitor>();
    platform::MessageQueue messages;
    auto player = engine::Player::create(
        {platform::makeOfflineAudioBackend(audio), testSourceFactory(source)});
    player->setNotifyWindow(&messages);
    ASSERT_TRUE(player->open(u"test:a"));
    for (int run = 1; run <= 2; ++run) {
      ASSERT_TRUE(player->play());
      ASSERT_TRUE(messages.waitFor(isStopped, 3000)) << "run " << run;
      auto taken = messages.take();
      auto stopped = std::find_if(taken.begin(), taken.end(), isStopped);
      EXPECT_EQ(stopped->second, static_cast<intptr_t>(engine::RunEnd::Failed));
      EXPECT_EQ(audio.monitor->openCalls.load(), static_cast<uint32_t>(run));
      EXPECT_EQ(audio.monitor->openStreams.load(), 0u);
    }
  }
}

}  // namespace
}  // namespace qv::test

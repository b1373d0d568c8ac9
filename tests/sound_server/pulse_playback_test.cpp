// The Player through a real sound server: a private PulseAudio server of the
// test's own, with a null sink whose monitor is recorded. The tests fail, not
// skip, when the server cannot be started.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "sound_server/pulse_server.h"
#include "sources/standard_sources.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "util/utf.h"

extern char** environ;

namespace qv::test {
namespace {

bool isStopped(const platform::PostedMessage& m) {
  return m.message == engine::MsgStateChanged && m.first == 0;
}

std::unique_ptr<engine::Player> pulsePlayer(const PulseServer& server,
                                            platform::MessageQueue& messages) {
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  auto player =
      engine::Player::create({platform::makeSdlAudioBackend(), sources::makeStandardSources({})});
  player->setNotifyWindow(&messages);
  return player;
}

// Two threads busy at normal priority beside the player, as a loaded machine.
class BusyThreads {
 public:
  BusyThreads() {
    for (auto& t : threads_)
      t = std::thread([this] {
        volatile uint64_t n = 0;
        while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~BusyThreads() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread threads_[2];
};

TEST(PulsePlayback, TwentySecondsFromTheSinkMonitorEqualTheDecodeToolsPcmUnderLoad) {
  TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::string song = makeSong(folder.path(), 23);
  ASSERT_FALSE(song.empty());
  ASSERT_EQ(runProgram("quorvane-decode", song + " " + folder.path() + "reference.wav").exitCode,
            0);
  const std::vector<uint8_t> wav = readFileBytes(folder.path() + "reference.wav");
  ASSERT_GT(wav.size(), 44u);
  const std::vector<uint8_t> reference(wav.begin() + 44, wav.end());

  PulseServer server(folder.path());
  ASSERT_TRUE(server.ready());
  platform::MessageQueue messages;
  auto player = pulsePlayer(server, messages);
  auto recorder = server.record(folder.path() + "monitor.raw");
  ASSERT_TRUE(recorder->started());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the recorder connected
  {
    BusyThreads load;
    ASSERT_TRUE(player->open(util::fromUtf8(song)));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(messages.waitFor(isStopped, 40000));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder->end(SIGINT);
  player.reset();
  auto taken = messages.take();
  EXPECT_EQ(std::find_if(taken.begin(), taken.end(), isStopped)->second,
            static_cast<intptr_t>(engine::RunEnd::DataEnded));

  const std::vector<uint8_t> heard = readFileBytes(folder.path() + "monitor.raw");
  const size_t from = firstSound(reference), at = firstSound(heard);
  const size_t length = size_t{20} * kRate * kFrameBytes;
  ASSERT_GE(reference.size(), from + length);
  ASSERT_GE(heard.size(), at + length) << "the recording is short";
  const auto first = std::mismatch(reference.begin() + static_cast<ptrdiff_t>(from),
                                   reference.begin() + static_cast<ptrdiff_t>(from + length),
                                   heard.begin() + static_cast<ptrdiff_t>(at));
  EXPECT_EQ(first.first, reference.begin() + static_cast<ptrdiff_t>(from + length))
      << "differs from frame "
      << (first.first - reference.begin() - static_cast<ptrdiff_t>(from)) / kFrameBytes;
}

TEST(PulsePlayback, AServerKilledMidPlayEndsTheRunAsFailedAndANewServerPlaysAgain) {
  TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::string song = makeSong(folder.path(), 10);
  ASSERT_FALSE(song.empty());
  platform::MessageQueue messages;
  std::unique_ptr<engine::Player> player;
  {
    PulseServer server(folder.path());
    ASSERT_TRUE(server.ready());
    player = pulsePlayer(server, messages);
    ASSERT_TRUE(player->open(util::fromUtf8(song)));
    ASSERT_TRUE(player->play());
    // Mid-play: the server has taken half a second of the song.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (player->position() < 500 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(player->position(), 500);
    ASSERT_FALSE(messages.waitFor(isStopped, 0));
    server.kill();
    ASSERT_TRUE(messages.waitFor(isStopped, 3000)) << "the run goes on without its server";
    auto taken = messages.take();
    EXPECT_EQ(std::find_if(taken.begin(), taken.end(), isStopped)->second,
              static_cast<intptr_t>(engine::RunEnd::Failed));
  }
  PulseServer again(folder.path());
  ASSERT_TRUE(again.ready());
  auto recorder = again.record(folder.path() + "again.raw");
  ASSERT_TRUE(recorder->started());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(player->play());
  EXPECT_FALSE(messages.waitFor(isStopped, 2000));
  recorder->end(SIGINT);
  player.reset();
  const std::vector<uint8_t> heard = readFileBytes(folder.path() + "again.raw");
  EXPECT_LT(firstSound(heard), heard.size()) << "nothing was heard from the new server";
}

}  // namespace
}  // namespace qv::test

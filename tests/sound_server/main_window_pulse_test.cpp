// The main window (headless) playing through a private PulseAudio server that
// is killed mid-play: the program lives on, the face shows stopped, and Play
// sounds again once a new server is there.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window_harness.h"
#include "platform/audio/audio_device.h"
#include "platform/screen/window_system.h"
#include "sound_server/pulse_server.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace qv::test {
namespace {

using engine::PlayerState;
using face::Indicator;

class MainWindowPulse : public MainWindowHarness {
 protected:
  void SetUp() override {
    MainWindowHarness::SetUp();
    ASSERT_TRUE(pulseFolder_.created());
    audioBackend_ = [] { return platform::makeSdlAudioBackend(); };
  }

  void usePulse(const PulseServer& server) {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("PULSE_SERVER", server.address().c_str(), 1);
  }

  TempFolder pulseFolder_;
};

TEST_F(MainWindowPulse, AServerKilledMidPlayLeavesTheProgramStoppedAndANewServerPlaysAgain) {
  auto server = std::make_unique<PulseServer>(pulseFolder_.path());
  ASSERT_TRUE(server->ready());
  usePulse(*server);
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(PlayerState::Playing));
  // Mid-play: half a second of the first song (4 s) has been heard.
  ASSERT_TRUE(pumpUntil([&] { return window_->player()->position() >= 500; }, 10000));
  EXPECT_TRUE(indicator(Indicator::Playing));

  server->kill();
  const auto killed = Clock::now();
  // The stop comes well before the song could have ended by itself, and a run
  // whose data ended would have moved on to the second entry: this one failed.
  ASSERT_TRUE(pumpUntil([&] { return window_->playerState() == PlayerState::Stopped; }, 3000))
      << "the run goes on without its server";
  EXPECT_FALSE(indicator(Indicator::Playing));
  EXPECT_EQ(window_->playlist()->playlist().current(), 0);
  EXPECT_EQ(window_->playlist()->playingIndex(), 0);
  // Three seconds on the program still answers and nothing has started.
  pumpUntil([] { return false; },
            static_cast<int>(3000 - (Clock::now() - killed) / std::chrono::milliseconds(1)));
  ASSERT_TRUE(platform::isWindow(w()));
  EXPECT_EQ(window_->playerState(), PlayerState::Stopped);
  EXPECT_FALSE(indicator(Indicator::Playing));

  server.reset();
  PulseServer again(pulseFolder_.path());
  ASSERT_TRUE(again.ready());
  auto recorder = again.record(pulseFolder_.path() + "again.raw");
  ASSERT_TRUE(recorder->started());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the recorder connected
  ASSERT_TRUE(playWaitingFor(PlayerState::Playing));
  EXPECT_TRUE(indicator(Indicator::Playing));
  // The recorder writes in pieces, later on a busy machine.
  const auto soundHeard = [&] {
    const std::vector<uint8_t> heard = readFileBytes(pulseFolder_.path() + "again.raw");
    return firstSound(heard) < heard.size();
  };
  EXPECT_TRUE(pumpUntil(soundHeard, 5000)) << "nothing was heard from the new server";
  EXPECT_EQ(window_->playerState(), PlayerState::Playing);
  recorder->end(SIGINT);
}

}  // namespace
}  // namespace qv::test

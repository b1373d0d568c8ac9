#pragma once
// A Player over the scripted device and the test source, with a thread that
// plays queued blocks while the test wants the device to run.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/player.h"
#include "platform/system/message_sink.h"
#include "support/scripted_audio.h"
#include "support/test_source.h"

namespace qv::test {

using State = engine::PlayerState;

// A MsgStateChanged: the state and, with the stopped state, why the run ended
// (engine::RunEnd: 0 the data ended, 1 failed, 2 stop asked).
struct StateMessage {
  int state;
  int end;
  bool operator==(const StateMessage&) const = default;
};

class PlayerHarness {
 public:
  explicit PlayerHarness(TestSourceOptions options = {});
  // A Player over other source kinds; source stays null.
  explicit PlayerHarness(const engine::SourceFactory& sources);
  ~PlayerHarness();

  // Starts or stops the thread that plays every queued block as it arrives;
  // once it returns, no block is being played.
  void autoplay(bool on);
  // Plays no faster than this many frames a second (0: as fast as blocks come).
  void pace(uint32_t framesPerSecond) { pace_ = framesPerSecond; }
  // Waits (up to 10 s) until a state message with this state has been posted.
  bool waitForState(State state);
  // Every MsgStateChanged posted since the last call, in order.
  std::vector<StateMessage> takeStates();

  TestSourceOptions options;
  ScriptedAudio audio;
  platform::MessageQueue messages;
  TestSource* source = nullptr;
  std::unique_ptr<engine::Player> player;

 private:
  void start(const engine::SourceFactory& sources);
  std::vector<platform::PostedMessage> seen_;
  std::mutex pumpMutex_;   // held while the pump plays a block
  bool autoplay_ = false;  // guarded by pumpMutex_
  std::atomic<bool> quit_{false};
  std::atomic<uint32_t> pace_{0};
  std::thread pump_;
};

}  // namespace qv::test

/*
 * Builds a Player over ScriptedAudio's backend and runs a pump thread that, while autoplay is on,
 * plays one queued block at a time with pumpMutex_ held, sleeping 1 ms whenever nothing played.
 * The destructor destroys the player before it sets quit_ and joins the pump.
 */
#include "support/player_harness.h"

#include "platform/system/thread.h"

namespace qv::test {

// options is moved into the member first, because the factory is built from the stored copy and
// given &source.
PlayerHarness::PlayerHarness(TestSourceOptions opts) : options(std::move(opts)) {
  start(testSourceFactory(options, &source));
}

PlayerHarness::PlayerHarness(const engine::SourceFactory& sources) {
  start(sources);
}

void PlayerHarness::start(const engine::SourceFactory& sources) {
  engine::PlayerSetup setup;
  setup.audio = audio.backend();
  setup.makeSources = sources;
  player = engine::Player::create(std::move(setup));
  player->setNotifyWindow(&messages);
  // The pump runs until the destructor sets quit_; playOne answers false when the device is
  // closed, paused or has nothing queued.
  pump_ = std::thread([this] {
    while (!quit_.load()) {
      bool played = false;
      {
        std::lock_guard lock(pumpMutex_);
        played = autoplay_ && audio.playOne();
      }
      if (!played) platform::sleepMs(1);
    }
  });
}

PlayerHarness::~PlayerHarness() {
  // The player goes while the pump is still running.
  player.reset();
  quit_ = true;
  pump_.join();
}

void PlayerHarness::autoplay(bool on) {
  std::lock_guard lock(pumpMutex_);  // a block being played finishes first
  autoplay_ = on;
}

bool PlayerHarness::waitForState(State state) {
  return messages.waitFor(
      [state](const platform::PostedMessage& m) {
        return m.message == engine::MsgStateChanged && m.first == static_cast<uintptr_t>(state);
      },
      10000);
}

std::vector<StateMessage> PlayerHarness::takeStates() {
  std::vector<StateMessage> out;
  // Non-state messages are dropped along with the rest; the second word carries the run's end
  // reason.
  for (const auto& m : messages.take())
    if (m.message == engine::MsgStateChanged)
      out.push_back({static_cast<int>(m.first), static_cast<int>(m.second)});
  return out;
}

}  // namespace qv::test

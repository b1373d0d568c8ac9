#include "support/player_harness.h"

#include <chrono>

#include "platform/system/thread.h"

namespace qv::test {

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
  pump_ = std::thread([this] {
    while (!quit_.load()) {
      bool played = false;
      uint32_t frames = 0;
      {
        std::lock_guard lock(pumpMutex_);
        played = autoplay_ && audio.playOne(&frames);
      }
      const uint32_t pace = pace_.load();
      if (!played)
        platform::sleepMs(1);
      else if (pace != 0)  // as long as the block lasts at that pace
        std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{frames} * 1000000 / pace));
    }
  });
}

PlayerHarness::~PlayerHarness() {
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
  for (const auto& m : messages.take())
    if (m.message == engine::MsgStateChanged)
      out.push_back({static_cast<int>(m.first), static_cast<int>(m.second)});
  return out;
}

}  // namespace qv::test

#pragma once
// Plays fuzz inputs through one source kind with a real Player on the offline
// device. The Player lives across inputs (making one per input costs more
// than most inputs), and every input is opened, played to its end and closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"

namespace qv::fuzz {

struct Played {
  bool opened = false;
  engine::StreamInfo info{};
  uint32_t totalSamples = 0;
  uint64_t pcmBytes = 0;       // that reached the device
  bool partialFrames = false;  // a block the device got ended inside a sample frame
};

class FuzzPlayer {
 public:
  explicit FuzzPlayer(engine::SourceFactory sources);
  // With seekToMiddle, a seek to half the duration comes before the play.
  Played play(const std::string& path, bool seekToMiddle = false);

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
  platform::MessageQueue messages_;
  std::unique_ptr<engine::Player> player_;
};

}  // namespace qv::fuzz

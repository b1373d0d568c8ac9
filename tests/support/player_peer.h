#pragma once
// What a test may look at inside the Player beyond its public face: the output
// queue, to check the device and the volume that reached it.

#include "engine/player.h"

namespace qv::engine {

struct PlayerTestPeer {
  static OutputQueue& output(Player& player) { return *player.output_; }
};

}  // namespace qv::engine

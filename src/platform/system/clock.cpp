/*
 * Reads steady_clock's time since its epoch, truncated to whole milliseconds.
 */
#include "platform/system/clock.h"

#include <chrono>

namespace qv::platform {

uint64_t SteadyClock::nowMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace qv::platform

#pragma once
// The user-interface loop's time source in milliseconds. Tests drive a
// ManualClock so timers fire exactly when the test says.

#include <atomic>
#include <cstdint>

namespace qv::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds; any thread.
  virtual uint64_t nowMs() const = 0;
};

// std::chrono::steady_clock.
class SteadyClock : public Clock {
 public:
  uint64_t nowMs() const override;
};

// Time moves only when set or advanced.
class ManualClock : public Clock {
 public:
  explicit ManualClock(uint64_t startMs = 0) : now_(startMs) {}
  uint64_t nowMs() const override { return now_.load(std::memory_order_acquire); }
  void set(uint64_t ms) { now_.store(ms, std::memory_order_release); }
  void advance(uint64_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }

 private:
  std::atomic<uint64_t> now_;
};

}  // namespace qv::platform

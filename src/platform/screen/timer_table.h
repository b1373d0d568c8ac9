#pragma once
// Numbered timers of windows: when each is due and in which order they fire.
// User-interface thread only.

#include <cstdint>
#include <optional>
#include <vector>

namespace qv::platform {

using Window = uint32_t;

struct DueTimer {
  Window window = 0;
  uint32_t id = 0;
  bool operator==(const DueTimer&) const = default;
};

class TimerTable {
 public:
  // Periods below this are raised to it, so a zero period cannot spin the loop.
  static constexpr uint32_t kMinimumPeriodMs = 10;

  // Starts (window, id) to fire every period ms from now; a running one is
  // restarted with the new period.
  void set(Window window, uint32_t id, uint32_t periodMs, uint64_t nowMs);
  // False when no such timer runs.
  bool kill(Window window, uint32_t id);
  void killAll(Window window);
  bool running(Window window, uint32_t id) const;
  // Earliest due time of any timer; none when no timer runs.
  std::optional<uint64_t> nextDue() const;
  // The timer due earliest at or before now (ties in the order they were
  // set), rescheduled one period later. A timer that fell more than a period
  // behind skips the missed ticks: it fires once, then a full period from now.
  std::optional<DueTimer> takeDue(uint64_t nowMs);

 private:
  struct Entry {
    Window window;
    uint32_t id;
    uint32_t periodMs;
    uint64_t dueMs;
    uint64_t order;  // tie-break between timers due at the same moment
  };
  std::vector<Entry> entries_;
  uint64_t nextOrder_ = 0;
};

}  // namespace qv::platform

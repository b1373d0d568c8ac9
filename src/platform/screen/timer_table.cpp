/*
 * Keeps timers in an unsorted vector searched linearly, keyed by window and id. Each timer holds
 * its period, its next due time and a sequence number taken from nextOrder_. set takes a fresh
 * sequence number even when it restarts a timer, so that timer ties after the others already
 * running. nextDue gives the time to wait for. takeDue hands out one due timer per call and
 * reschedules it before returning.
 */
#include "platform/screen/timer_table.h"

#include <algorithm>

namespace qv::platform {

void TimerTable::set(Window window, uint32_t id, uint32_t periodMs, uint64_t nowMs) {
  // A zero or tiny period becomes 10 ms, so a timer can never be due again at the same instant.
  periodMs = std::max(periodMs, kMinimumPeriodMs);
  for (auto& e : entries_) {
    if (e.window == window && e.id == id) {
      e.periodMs = periodMs;
      e.dueMs = nowMs + periodMs;
      e.order = nextOrder_++;
      return;
    }
  }
  entries_.push_back({window, id, periodMs, nowMs + periodMs, nextOrder_++});
}

bool TimerTable::kill(Window window, uint32_t id) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.window == window && e.id == id; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void TimerTable::killAll(Window window) {
  std::erase_if(entries_, [&](const Entry& e) { return e.window == window; });
}

bool TimerTable::running(Window window, uint32_t id) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.window == window && e.id == id; });
}

std::optional<uint64_t> TimerTable::nextDue() const {
  std::optional<uint64_t> due;
  for (const auto& e : entries_)
    if (!due || e.dueMs < *due) due = e.dueMs;
  return due;
}

std::optional<DueTimer> TimerTable::takeDue(uint64_t nowMs) {
  Entry* best = nullptr;
  for (auto& e : entries_) {
    if (e.dueMs > nowMs) continue;
    // The earliest due time wins; among equal due times, the lower sequence number wins.
    if (!best || e.dueMs < best->dueMs || (e.dueMs == best->dueMs && e.order < best->order))
      best = &e;
  }
  if (!best) return std::nullopt;
  // Take period 100 and due 1000. Called at 1050, the next due time is 1100. Called at 1250, 1100
  // has already passed, so the next due time becomes 1350.
  best->dueMs += best->periodMs;
  if (best->dueMs <= nowMs) best->dueMs = nowMs + best->periodMs;
  return DueTimer{best->window, best->id};
}

}  // namespace qv::platform

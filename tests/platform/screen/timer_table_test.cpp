/*
 * Checks TimerTable on its own. set takes an owner, a timer id, a period and the current time.
 * takeDue(now) hands back at most one due timer per call, and nextDue gives the earliest due time.
 * kill, killAll and running look timers up by owner and id, so the same id under two owners names
 * two separate timers.
 */
#include "platform/screen/timer_table.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace qv::platform;

namespace {

// Every (time, id) fired while stepping from 0 to endMs, one ms at a time.
std::vector<std::pair<uint64_t, uint32_t>> run(TimerTable& t, uint64_t endMs) {
  // Calls takeDue repeatedly at each millisecond until it returns nothing, so every timer due at
  // the same instant is recorded at that instant.
  std::vector<std::pair<uint64_t, uint32_t>> fired;
  for (uint64_t now = 0; now <= endMs; ++now)
    while (auto due = t.takeDue(now)) fired.emplace_back(now, due->id);
  return fired;
}

}  // namespace

TEST(TimerTable, FiresEachTimerAtItsPeriodInDueOrder) {
  TimerTable t;
  t.set(1, 5, 300, 0);
  t.set(1, 1, 100, 0);
  t.set(2, 1, 250, 0);
  // Only ids are recorded, so owner 2's timer, due at 250 and 500, shows as id 1. That is why 500
  // appears twice.
  const std::vector<std::pair<uint64_t, uint32_t>> expected = {
      {100, 1}, {200, 1}, {250, 1}, {300, 5}, {300, 1},
      {400, 1}, {500, 1}, {500, 1}, {600, 5}, {600, 1}};
  EXPECT_EQ(run(t, 600), expected);
}

TEST(TimerTable, RestartReplacesThePeriodAndKillStops) {
  TimerTable t;
  t.set(1, 7, 100, 0);
  // Restarting at time 50 with a 1000 ms period moves the due time from 150 to 1050.
  t.set(1, 7, 1000, 50);  // restarted before it fired
  EXPECT_EQ(t.nextDue(), 1050u);
  EXPECT_FALSE(t.takeDue(1049));
  EXPECT_EQ(t.takeDue(1050), (DueTimer{1, 7}));
  EXPECT_TRUE(t.kill(1, 7));
  EXPECT_FALSE(t.kill(1, 7));
  EXPECT_FALSE(t.nextDue());
}

TEST(TimerTable, LateTimerFiresOnceAndZeroPeriodIsRaised) {
  TimerTable t;
  t.set(1, 1, 100, 0);
  EXPECT_TRUE(t.takeDue(1000));
  EXPECT_FALSE(t.takeDue(1000));  // the missed ticks are not made up
  // The next due time counts from when the late timer was taken: 1000 + 100 = 1100.
  EXPECT_EQ(t.nextDue(), 1100u);
  t.set(3, 9, 0, 0);
  // A zero period is raised to kMinimumPeriodMs. With start time 0, the timer is due at exactly
  // that minimum.
  EXPECT_EQ(t.nextDue(), TimerTable::kMinimumPeriodMs);
  // killAll removes only owner 1's timers. Owner 3's timer keeps running.
  t.killAll(1);
  EXPECT_FALSE(t.running(1, 1));
  EXPECT_TRUE(t.running(3, 9));
}

// The decoding thread's priority for a user who may not raise a thread's
// priority: the thread is lowered while the queue fills only where it can be
// raised again; otherwise it keeps the chosen level for the whole run, seeks
// included.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "support/player_harness.h"
#include "support/without_priority_privileges.h"

namespace qv::test {
namespace {

TEST(PlayerPriority, WithoutPrivilegesTheRunKeepsTheChosenLevel) {
  struct Case {
    int32_t decodePriority;
    int nice;  // of the level: 2 above normal, 3 normal, 4 below normal
    bool seek;
  };
  const Case cases[] = {{3, 0, false}, {3, 0, true}, {4, 5, false}, {4, 5, true}, {2, -5, false}};
  // A thread starts at its creator's nice value and, without privileges, can
  // only go lower from there.
  const int base = currentThreadNice();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.decodePriority << (c.seek ? ", seek" : ""));
    WithoutPriorityPrivileges unprivileged;
    ASSERT_TRUE(unprivileged.active());
    std::mutex mutex;  // guards seen, filled on the decoding thread
    std::vector<int> seen;
    PlayerHarness h({.totalSamples = 200000, .onFill = [&] {
                       int nice = currentThreadNice();
                       std::lock_guard lock(mutex);
                       seen.push_back(nice);
                     }});
    engine::OutputSettings settings = h.player->getOutputSettings();
    settings.decodePriority = c.decodePriority;
    ASSERT_TRUE(h.player->setOutputSettings(settings));
    ASSERT_TRUE(h.player->open(u"test:a"));
    h.autoplay(true);
    ASSERT_TRUE(h.player->play());
    if (c.seek) {
      ASSERT_TRUE(h.waitForState(State::Playing));
      for (int i = 0; i < 5000 && h.audio.played().size() < 20 * 16384; ++i) platform::sleepMs(1);
      ASSERT_TRUE(h.player->seek(2000));
    }
    ASSERT_TRUE(h.waitForState(State::Stopped));
    std::lock_guard lock(mutex);
    ASSERT_GT(seen.size(), 20u);
    const int expected = std::max(c.nice, base);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), expected), static_cast<long>(seen.size()))
        << "first fill at " << seen.front() << ", last at " << seen.back();
  }
}

}  // namespace
}  // namespace qv::test

/*
 * Checks the platform thread wrapper in two ways. A started thread must run its body and report
 * finished() only after join(). With the right to raise priorities removed, canRaiseThreadPriority
 * must allow only steps that keep or lower a priority, and the probe must leave the calling
 * thread's nice value unchanged.
 */
#include "platform/system/thread.h"

#include <gtest/gtest.h>

#include "platform/system/event.h"
#include "support/without_priority_privileges.h"

namespace qv::platform {
namespace {

TEST(Thread, RunsBodyAndReportsFinished) {
  ManualResetEvent go;
  std::atomic<int> ran{0};
  auto thread = Thread::start([&] {
    // The body blocks here until go is set, so finished() is still false when it is checked and
    // setPriority acts on a live thread.
    go.wait();
    ran = 1;
  });
  ASSERT_TRUE(thread);
  EXPECT_FALSE(thread->finished());
  thread->setPriority(ThreadPriority::BelowNormal);
  go.set();
  thread->join();
  EXPECT_TRUE(thread->finished());
  EXPECT_EQ(ran, 1);
}

// Without the right to raise priorities, only steps that do not raise are
// possible; the probe leaves the calling thread as it was.
TEST(Thread, RaisingIsKnownImpossibleWithoutPrivileges) {
  struct Case {
    ThreadPriority from, to;
    bool possible;
  };
  const Case cases[] = {
      {ThreadPriority::BelowNormal, ThreadPriority::Normal, false},
      {ThreadPriority::BelowNormal, ThreadPriority::AboveNormal, false},
      {ThreadPriority::Normal, ThreadPriority::AboveNormal, false},
      {ThreadPriority::BelowNormal, ThreadPriority::BelowNormal, true},
      {ThreadPriority::Normal, ThreadPriority::BelowNormal, true},
  };
  // The nice value is read before privileges are dropped, so the check at the end can show the
  // probes did not change it.
  const int before = test::currentThreadNice();
  test::WithoutPriorityPrivileges unprivileged;
  ASSERT_TRUE(unprivileged.active());
  for (const Case& c : cases) {
    EXPECT_EQ(canRaiseThreadPriority(c.from, c.to), c.possible)
        << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
  }
  EXPECT_EQ(test::currentThreadNice(), before);
}

}  // namespace
}  // namespace qv::platform

#include "platform/system/thread.h"

#include <gtest/gtest.h>

#include "platform/system/event.h"

namespace qv::platform {
namespace {

TEST(Thread, RunsBodyAndReportsFinished) {
  ManualResetEvent go;
  std::atomic<int> ran{0};
  auto thread = Thread::start([&] {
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

}  // namespace
}  // namespace qv::platform

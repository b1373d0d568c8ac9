#include "platform/bus/bus_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace qv::platform {
namespace {

uint64_t nowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000u +
         static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

bool waitFor(const std::atomic<int>& wakes, int count, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (wakes.load() < count && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return wakes.load() >= count;
}

// A ready descriptor wakes the owner once per arm, however long it stays
// ready, so the owner's loop is never flooded; a deadline wakes it too.
TEST(BusWatch, WakesOncePerArmWhenReadyOrAtTheDeadline) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::atomic<int> wakes{0};
  {
    std::unique_ptr<BusWatch> watch = BusWatch::start(pipeFds[0], [&wakes] { ++wakes; });
    ASSERT_TRUE(watch);
    watch->arm(POLLIN, UINT64_MAX);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(wakes.load(), 0);  // nothing to read, no deadline

    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);  // stays readable: nobody reads it
    EXPECT_TRUE(waitFor(wakes, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(wakes.load(), 1);

    watch->arm(POLLIN, UINT64_MAX);
    EXPECT_TRUE(waitFor(wakes, 2));

    char byte = 0;
    ASSERT_EQ(read(pipeFds[0], &byte, 1), 1);
    const uint64_t armed = nowUs();
    watch->arm(POLLIN, armed + 30'000);
    EXPECT_TRUE(waitFor(wakes, 3));
    EXPECT_GE(nowUs(), armed + 30'000);
    watch->arm(POLLIN, UINT64_MAX);
  }  // the destructor ends the thread while it waits
  EXPECT_EQ(wakes.load(), 3);
  close(pipeFds[0]);
  close(pipeFds[1]);
}

}  // namespace
}  // namespace qv::platform

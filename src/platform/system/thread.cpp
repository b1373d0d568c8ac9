/*
 * Starts, joins and reprioritizes threads by Linux nice value, addressed by kernel thread id, and
 * sleeps. Thread::start has the new thread publish its own id, so setPriority on another thread
 * can pass it to setpriority, and the destructor joins. canRaiseThreadPriority runs its test on a
 * short-lived thread of its own so that the nice values it tries never stay on the caller.
 */
#include "platform/system/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

namespace qv::platform {

namespace {
// Lower nice means higher priority: AboveNormal is -5, Normal 0, BelowNormal 5.
int niceFor(ThreadPriority priority) {
  switch (priority) {
    case ThreadPriority::AboveNormal:
      return -5;
    case ThreadPriority::Normal:
      return 0;
    case ThreadPriority::BelowNormal:
      return 5;
  }
  return 0;
}
}  // namespace

std::unique_ptr<Thread> Thread::start(std::function<void()> body) {
  std::unique_ptr<Thread> thread(new Thread());
  Thread* self = thread.get();
  try {
    // The lambda holds a raw pointer to the Thread; this holds because the destructor joins before
    // the object is freed.
    self->thread_ = std::thread([self, body = std::move(body)] {
      self->nativeId_.store(static_cast<int>(syscall(SYS_gettid)), std::memory_order_release);
      body();
      // Set after the body returns, so setPriority's wait loop also ends for a thread that is
      // already over.
      self->finished_.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    // When std::thread cannot be created, thread_ stays unjoinable and the unique_ptr frees the
    // Thread.
    return nullptr;
  }
  return thread;
}

Thread::~Thread() {
  join();
}

void Thread::join() {
  if (thread_.joinable()) thread_.join();
}

void Thread::setPriority(ThreadPriority priority) {
  // The id is published by the thread itself; wait briefly for a thread that
  // has not run yet rather than changing the caller's priority.
  int tid = nativeId_.load(std::memory_order_acquire);
  // Up to 100 yields; the id is 0 only until the new thread's first statement runs.
  for (int i = 0; tid == 0 && i < 100 && !finished(); ++i) {
    std::this_thread::yield();
    tid = nativeId_.load(std::memory_order_acquire);
  }
  if (tid == 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceFor(priority));  // may fail; ignored
}

void setCurrentThreadPriority(ThreadPriority priority) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), niceFor(priority));
}

bool canRaiseThreadPriority(ThreadPriority from, ThreadPriority to) {
  // Keeping or lowering priority needs no check, e.g. Normal (0) to BelowNormal (5) gives 5 >= 0.
  if (niceFor(to) >= niceFor(from)) return true;
  bool raised = false;
  try {
    std::thread probe([&] {
      auto self = static_cast<id_t>(syscall(SYS_gettid));
      // For BelowNormal to Normal the probe sets nice 5 and then 0; an unprivileged user gets the
      // second call refused, giving false.
      raised = setpriority(PRIO_PROCESS, self, niceFor(from)) == 0 &&
               setpriority(PRIO_PROCESS, self, niceFor(to)) == 0;
    });
    // Joined before raised is read, since the probe thread writes it.
    probe.join();
  } catch (const std::system_error&) {
    return false;
  }
  return raised;
}

void sleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace qv::platform

#pragma once
// Threads with the three priority levels the engine uses, and millisecond sleeps.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace qv::platform {

enum class ThreadPriority { AboveNormal, Normal, BelowNormal };

// A joinable thread. The destructor joins it.
class Thread {
 public:
  // Starts body on a new thread at the default priority; none when it cannot be created.
  static std::unique_ptr<Thread> start(std::function<void()> body);
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Waits until the body has returned. Must not be called from the thread itself.
  void join();
  // True once the body has returned.
  bool finished() const { return finished_.load(std::memory_order_acquire); }
  // Callable from any thread while the thread lives. Raising above normal may be
  // refused without privileges; that is ignored.
  void setPriority(ThreadPriority priority);
  bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  Thread() = default;
  std::thread thread_;
  std::atomic<int> nativeId_{0};  // kernel thread id, set by the thread when it starts
  std::atomic<bool> finished_{false};
};

// Sets the priority of the calling thread; refusals are ignored.
void setCurrentThreadPriority(ThreadPriority priority);

// True when a thread set to `from` may later be set to `to` on this system.
// Raising a thread's priority can need privileges that lowering does not (an
// ordinary Linux user may not go back from nice 5 to 0). Found out on a
// short-lived thread of its own, which inherits the caller's rights.
bool canRaiseThreadPriority(ThreadPriority from, ThreadPriority to);

void sleepMs(uint32_t ms);

}  // namespace qv::platform

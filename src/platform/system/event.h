#pragma once
// A manual-reset event: stays signalled until reset, releasing every waiter.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qv::platform {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool signalled = false) : signalled_(signalled) {}
  void set() {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    cv_.notify_all();
  }
  void reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
  }
  void wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
  }
  // False when the time ran out first.
  bool waitFor(uint32_t ms) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled_; });
  }
  bool isSet() {
    std::lock_guard lock(mutex_);
    return signalled_;
  }

 private:
  std::mutex mutex_;  // guards signalled_
  std::condition_variable cv_;
  bool signalled_;
};

}  // namespace qv::platform

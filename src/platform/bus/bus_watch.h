#pragma once
// Waits on a bus connection's descriptor for its owner thread, which cannot
// wait on it itself (its loop waits on the window system's events only).
//
// Threads: arm() and the destructor are called on the owner thread; the
// watcher thread calls `wake` (which must be thread-safe and must not block,
// e.g. a postMessage) once the descriptor is ready or the owner's deadline
// has passed, and then waits for the next arm(). The watcher never touches
// the connection itself, only its descriptor, so the connection stays the
// owner's alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/system/thread.h"

namespace qv::platform {

class BusWatch {
 public:
  // Watches fd (owned by the caller, open until this object is gone). None
  // when the thread or its eventfd cannot be made.
  static std::unique_ptr<BusWatch> start(int fd, std::function<void()> wake);
  ~BusWatch();
  BusWatch(const BusWatch&) = delete;
  BusWatch& operator=(const BusWatch&) = delete;

  // Waits for these poll events on the descriptor, or until deadlineUs on
  // CLOCK_MONOTONIC (UINT64_MAX: none), then wakes the owner once.
  void arm(short events, uint64_t deadlineUs);

 private:
  BusWatch(int fd, int signalFd, std::function<void()> wake)
      : fd_(fd), signalFd_(signalFd), wake_(std::move(wake)) {}
  void run();

  const int fd_;
  const int signalFd_;  // eventfd: arm() or the destructor has news
  const std::function<void()> wake_;
  std::mutex mutex_;  // guards the three fields below (owner and watcher threads)
  short events_ = 0;
  uint64_t deadlineUs_ = UINT64_MAX;
  bool armed_ = false;
  bool stopping_ = false;
  std::unique_ptr<Thread> thread_;
};

}  // namespace qv::platform

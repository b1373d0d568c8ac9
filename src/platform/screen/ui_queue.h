#pragma once
// The user-interface thread's queue: window messages posted from any thread
// and device input, in arrival order. Internal to the platform.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/display/input_event.h"

namespace qv::platform {

using Window = uint32_t;

struct QueuedItem {
  enum class Kind { Message, Quit, Input };
  Kind kind = Kind::Message;
  Window window = 0;
  uint32_t message = 0;
  uintptr_t first = 0;
  intptr_t second = 0;
  InputEvent input;
};

// Shared (std::shared_ptr) between the user interface and every sink that
// posts to it, so a late post after the user interface ended is dropped, not
// a use after free.
class UiQueue {
 public:
  // wake: called on the posting thread, under the queue's lock, after a post
  // into an empty queue; it must make the loop's wait return, from any
  // thread, without calling back into the queue.
  explicit UiQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  // Any thread. False once closed.
  bool post(const QueuedItem& item);
  // User-interface thread: everything queued so far, oldest first.
  std::deque<QueuedItem> takeAll();
  bool empty();
  // After this every post is dropped.
  void close();

 private:
  const std::function<void()> wake_;
  std::mutex mutex_;  // guards items_ and closed_; posters and the UI thread
  std::deque<QueuedItem> items_;
  bool closed_ = false;
};

}  // namespace qv::platform

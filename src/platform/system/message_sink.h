#pragma once
// Where engine threads post window messages. The window system's windows are
// sinks; tests read a MessageQueue.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace qv::platform {

struct PostedMessage {
  uint32_t message = 0;
  uintptr_t first = 0;
  intptr_t second = 0;
  bool operator==(const PostedMessage&) const = default;
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Thread-safe and never blocks on the receiver.
  virtual void post(uint32_t message, uintptr_t first, intptr_t second) = 0;
};

// A thread-safe queue of posted messages.
class MessageQueue : public MessageSink {
 public:
  void post(uint32_t message, uintptr_t first, intptr_t second) override {
    std::lock_guard lock(mutex_);
    messages_.push_back({message, first, second});
    cv_.notify_all();
  }
  std::vector<PostedMessage> take() {
    std::lock_guard lock(mutex_);
    std::vector<PostedMessage> out(messages_.begin(), messages_.end());
    messages_.clear();
    return out;
  }
  // Waits until a message satisfying pred is queued (already queued counts) or ms pass.
  template <typename Pred>
  bool waitFor(Pred pred, int ms) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      for (const auto& m : messages_)
        if (pred(m)) return true;
      return false;
    });
  }

 private:
  std::mutex mutex_;  // guards messages_
  std::condition_variable cv_;
  std::deque<PostedMessage> messages_;
};

}  // namespace qv::platform

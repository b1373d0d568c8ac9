#include "platform/screen/ui_queue.h"

namespace qv::platform {

bool UiQueue::post(const QueuedItem& item) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  const bool wasEmpty = items_.empty();
  items_.push_back(item);
  // A non-empty queue already has a wake-up on its way: the loop empties the
  // queue in one take after every wake-up. Waking under the lock keeps the
  // loop's side alive: close() waits for it.
  if (wasEmpty && wake_) wake_();
  return true;
}

std::deque<QueuedItem> UiQueue::takeAll() {
  std::lock_guard lock(mutex_);
  std::deque<QueuedItem> out;
  out.swap(items_);
  return out;
}

bool UiQueue::empty() {
  std::lock_guard lock(mutex_);
  return items_.empty();
}

void UiQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  items_.clear();
}

}  // namespace qv::platform

/*
 * A worker thread, started by the first find, takes paths newest first from a queue shared under
 * one mutex, reads each one's tags outside the lock, records them and posts a message; find only
 * looks up, enqueues and wakes it.
 */
#include "face/track_tag_cache.h"

#include <utility>

namespace qv::face {

TrackTagCache::TrackTagCache(Reader reader, std::unique_ptr<platform::MessageSink> sink,
                             uint32_t message)
    : reader_(std::move(reader)), sink_(std::move(sink)), message_(message) {}

TrackTagCache::~TrackTagCache() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_) worker_->join();
}

std::optional<TagTexts> TrackTagCache::find(const std::u16string& path) {
  {
    std::lock_guard lock(mutex_);
    if (const auto it = known_.find(path); it != known_.end()) return it->second;
    // queued_ stops a path asked for again while still pending from entering pending_ twice, so it
    // keeps its place in the queue.
    if (queued_.insert(path).second) pending_.push_front(path);
  }
  wake_.notify_one();
  if (!worker_) worker_ = platform::Thread::start([this] { run(); });
  return std::nullopt;
}

void TrackTagCache::run() {
  for (;;) {
    std::u16string path;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      // Stopping wins over queued work, so paths still waiting are dropped.
      if (stopping_) return;
      path = std::move(pending_.front());
      pending_.pop_front();
    }
    TagTexts tags = reader_(path);
    {
      std::lock_guard lock(mutex_);
      queued_.erase(path);
      known_.emplace(std::move(path), std::move(tags));
    }
    if (sink_) sink_->post(message_, 0, 0);
  }
}

}  // namespace qv::face

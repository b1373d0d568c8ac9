/*
 * Runs one worker thread that serves only the newest request. Each request gets a rising number,
 * and an outcome whose number is no longer latest_ is dropped without a message.
 */
#include "art/art_loader.h"

#include <utility>

namespace qv::art {

ArtLoader::ArtLoader(Finder finder, std::unique_ptr<platform::MessageSink> sink, uint32_t message)
    : finder_(std::move(finder)), sink_(std::move(sink)), message_(message) {}

// stopping_ is set under the lock so the worker's wait predicate cannot miss it. join waits for
// any finder call in progress.
ArtLoader::~ArtLoader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_) worker_->join();
}

void ArtLoader::request(std::u16string path, platform::Size cover) {
  {
    std::lock_guard lock(mutex_);
    waiting_ = Ask{std::move(path), cover, ++latest_};
    ready_.reset();  // an older outcome not yet taken is no longer wanted
  }
  wake_.notify_one();
  // Starting the worker after the notify still works, because its wait checks waiting_ before it
  // first sleeps.
  if (!worker_) worker_ = platform::Thread::start([this] { run(); });
}

std::optional<std::optional<platform::Surface>> ArtLoader::take() {
  std::lock_guard lock(mutex_);
  if (ready_) takenFile_ = std::move(readyFile_);
  return std::exchange(ready_, std::nullopt);
}

void ArtLoader::run() {
  for (;;) {
    Ask ask;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || waiting_; });
      if (stopping_) return;
      ask = std::move(*waiting_);
      waiting_.reset();
    }
    std::u16string file;
    std::optional<platform::Surface> picture = finder_(ask.path, ask.cover, &file);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      // A superseded outcome posts nothing; the newer ask is already queued in waiting_.
      if (ask.number != latest_) continue;  // superseded while it decoded
      ready_ = std::move(picture);
      readyFile_ = std::move(file);
    }
    if (sink_) sink_->post(message_, 0, 0);
  }
}

}  // namespace qv::art

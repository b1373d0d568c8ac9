// The offline audio device: a thread of its own plays written blocks into a
// sink, as fast as they come or at a set pace, and returns them like a sound
// card would.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/system/thread.h"

namespace qv::platform {

namespace {

using Clock = std::chrono::steady_clock;

// A paced stream advances its position in steps of about this long.
constexpr uint32_t kStepsPerSecond = 100;

class OfflineAudioDevice final : public AudioDevice {
 public:
  OfflineAudioDevice(const PcmFormat& format, BlockDoneCallback onBlockDone,
                     const OfflineAudioOptions& options)
      : format_(format),
        onBlockDone_(std::move(onBlockDone)),
        sink_(options.sink),
        framesPerSecond_(options.framesPerSecond),
        stepFrames_(std::max<uint32_t>(1, options.framesPerSecond / kStepsPerSecond)),
        loseAfterBlocks_(options.loseAfterBlocks),
        monitor_(options.monitor),
        clock_(options.clock) {}

  ~OfflineAudioDevice() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (!thread_) return;  // never started, never counted
    thread_.reset();       // joins, after any callback in flight
    if (monitor_) --monitor_->openStreams;
  }

  // Starts the playing thread; false when it cannot be created.
  bool start() {
    thread_ = Thread::start([this] { run(); });
    if (thread_ && monitor_) {
      ++monitor_->openStreams;
      monitor_->paused = false;
    }
    return thread_ != nullptr;
  }

  const PcmFormat& format() const override { return format_; }

  bool prepare(AudioBlock& block) override { return block.data != nullptr || block.length == 0; }

  void unprepare(AudioBlock&) override {}

  bool write(AudioBlock& block) override {
    if (block.data == nullptr && block.length != 0) return false;
    {
      std::lock_guard lock(mutex_);
      if (std::find(queue_.begin(), queue_.end(), &block) != queue_.end()) return false;
      queue_.push_back(&block);
    }
    changed_.notify_all();
    return true;
  }

  void pause() override { setPaused(true); }

  void restart() override { setPaused(false); }

  void reset() override {
    std::vector<AudioBlock*> dropped;
    {
      std::unique_lock lock(mutex_);
      dropped.assign(queue_.begin(), queue_.end());
      queue_.clear();
      frontFrames_ = 0;
      position_ = 0;
      ++resets_;
      changed_.notify_all();
      // A block that played before the reset is being returned right now;
      // its callback must be over before the caller recounts.
      changed_.wait(lock, [this] { return !returning_; });
    }
    if (monitor_) ++monitor_->resets;
    for (AudioBlock* block : dropped) returnBlock(block);
  }

  uint32_t position() const override {
    std::lock_guard lock(mutex_);
    return position_;
  }

  bool lost() const override {
    std::lock_guard lock(mutex_);
    return lost_;
  }

  void setVolume(uint32_t level) override {
    {
      std::lock_guard lock(mutex_);
      volume_ = level;
    }
    if (monitor_) monitor_->volume = level;
  }

 private:
  uint32_t framesOf(const AudioBlock& block) const { return block.length / format_.blockAlign; }

  void setPaused(bool paused) {
    {
      std::lock_guard lock(mutex_);
      paused_ = paused;
    }
    changed_.notify_all();
    if (monitor_) monitor_->paused = paused;
  }

  void returnBlock(AudioBlock* block) {
    if (onBlockDone_) onBlockDone_(block);
  }

  // The playing thread.
  void run() {
    std::unique_lock lock(mutex_);
    bool anchored = false;  // a paced stream measures time from the anchor
    Clock::time_point anchor;
    uint64_t anchorFrames = 0;  // frames played since the anchor
    while (!stopping_) {
      if (paused_ || queue_.empty() ||
          lost_) {  // a lost stream keeps its blocks, like a dead server
        changed_.wait(lock);
        anchored = false;
        continue;
      }
      if (clock_) {
        stepByClock(lock);
        continue;
      }
      if (framesPerSecond_ == 0) {
        finishFront(lock);
        continue;
      }
      if (!anchored) {
        anchor = Clock::now();
        anchorFrames = 0;
        anchored = true;
      }
      anchored = stepPaced(lock, anchor, anchorFrames);
    }
  }

  // Plays one step of the front block once it is due, and finishes the block
  // when it has played to its end. False when a pause, reset or stop cut the
  // step short; the pace then starts over.
  bool stepPaced(std::unique_lock<std::mutex>& lock, Clock::time_point anchor,
                 uint64_t& anchorFrames) {
    const uint32_t frames = std::min(framesOf(*queue_.front()) - frontFrames_, stepFrames_);
    if (frames > 0) {
      const uint64_t resets = resets_;
      const auto due = anchor + std::chrono::nanoseconds((anchorFrames + frames) * 1000000000 /
                                                         framesPerSecond_);
      if (changed_.wait_until(lock, due,
                              [&] { return stopping_ || paused_ || resets_ != resets; })) {
        return false;
      }
      anchorFrames += frames;
      frontFrames_ += frames;
      position_ += frames;
    }
    if (frontFrames_ >= framesOf(*queue_.front())) finishFront(lock);
    return true;
  }

  // Plays what the manual clock grants of the front block, looking again
  // every millisecond while it grants nothing.
  void stepByClock(std::unique_lock<std::mutex>& lock) {
    const uint32_t frames = clock_->take(framesOf(*queue_.front()) - frontFrames_);
    frontFrames_ += frames;
    position_ += frames;
    if (frontFrames_ >= framesOf(*queue_.front())) {
      finishFront(lock);
      return;
    }
    if (frames == 0) changed_.wait_for(lock, std::chrono::milliseconds(1));
  }

  // Hands the front block to the sink and returns it through the callback,
  // with the lock released for the callback.
  void finishFront(std::unique_lock<std::mutex>& lock) {
    AudioBlock* block = queue_.front();
    queue_.pop_front();
    if (sink_ && block->length > 0) sink_(format_, block->data, block->length);
    position_ += framesOf(*block) - frontFrames_;
    frontFrames_ = 0;
    if (loseAfterBlocks_ > 0 && ++blocksPlayed_ >= loseAfterBlocks_) lost_ = true;
    returning_ = true;
    lock.unlock();
    returnBlock(block);
    lock.lock();
    returning_ = false;
    changed_.notify_all();
  }

  const PcmFormat format_;
  const BlockDoneCallback onBlockDone_;
  const PcmSink sink_;
  const uint32_t framesPerSecond_;
  const uint32_t stepFrames_;
  const int loseAfterBlocks_;
  const std::shared_ptr<OfflineAudioMonitor> monitor_;
  const std::shared_ptr<OfflineAudioClock> clock_;

  // Guards the fields below. Taken by the caller's thread and the playing
  // thread; never held while a block-done callback runs.
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // any field below changed
  std::deque<AudioBlock*> queue_;    // written, not yet played; the front one is playing
  uint32_t frontFrames_ = 0;         // frames of the front block played so far (paced)
  uint32_t position_ = 0;            // frames played since open or reset
  uint32_t volume_ = 0xFFFFFFFF;     // remembered only: the sink gets the bytes unscaled
  uint64_t resets_ = 0;              // counts resets, so a waiting step notices one
  int blocksPlayed_ = 0;             // counted only while a loss is to come
  bool lost_ = false;                // plays nothing more once set
  bool paused_ = false;
  bool stopping_ = false;
  bool returning_ = false;  // the playing thread is inside the block-done callback

  std::unique_ptr<Thread> thread_;  // set by start before any other call; joined on destruction
};

class OfflineAudioBackend final : public AudioBackend {
 public:
  explicit OfflineAudioBackend(OfflineAudioOptions options)
      : options_(std::move(options)), busyOpensLeft_(options_.busyOpens) {}

  bool hasDevice() override { return !options_.noDevice; }

  AudioOpenResult open(const PcmFormat& format, BlockDoneCallback onBlockDone,
                       std::unique_ptr<AudioDevice>& device) override {
    if (options_.monitor) ++options_.monitor->openCalls;
    if (options_.noDevice) return AudioOpenResult::NoDevice;
    if (options_.failOpens) return AudioOpenResult::Failed;
    {
      std::lock_guard lock(mutex_);
      if (busyOpensLeft_ > 0) {
        --busyOpensLeft_;
        return AudioOpenResult::Busy;
      }
    }
    if (format.channels == 0 || format.blockAlign == 0) return AudioOpenResult::Failed;
    auto opened = std::make_unique<OfflineAudioDevice>(format, std::move(onBlockDone), options_);
    if (!opened->start()) return AudioOpenResult::Failed;
    device = std::move(opened);
    return AudioOpenResult::Ok;
  }

 private:
  const OfflineAudioOptions options_;
  std::mutex mutex_;       // guards busyOpensLeft_; opens may come from any thread
  int busyOpensLeft_ = 0;  // guarded by mutex_
};

}  // namespace

std::unique_ptr<AudioBackend> makeOfflineAudioBackend(OfflineAudioOptions options) {
  return std::make_unique<OfflineAudioBackend>(std::move(options));
}

}  // namespace qv::platform

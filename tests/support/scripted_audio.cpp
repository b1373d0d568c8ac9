/*
 * Fakes an audio backend whose devices share one ScriptedAudioState with the test's ScriptedAudio.
 * open resets that state and stores the block-done callback. write only queues a block, and
 * playOne, called by the test or a pump thread, pops one, records its whole frames and runs the
 * callback outside the mutex, counting it in callbacksInFlight. Destroying a device, or resetting
 * it, waits on callbackDone until that count is zero, so a callback already running finishes
 * before the queue is considered gone.
 */
#include "support/scripted_audio.h"

namespace qv::test {

namespace {

class ScriptedDevice : public platform::AudioDevice {
 public:
  ScriptedDevice(std::shared_ptr<ScriptedAudioState> state, platform::PcmFormat format)
      : state_(std::move(state)), format_(format) {}
  // Blocks still queued at close are discarded without a callback.
  ~ScriptedDevice() override {
    std::unique_lock lock(state_->mutex);
    state_->open = false;
    state_->queued.clear();
    // wait releases the mutex, letting playOne decrement callbacksInFlight and notify.
    state_->callbackDone.wait(lock, [this] { return state_->callbacksInFlight == 0; });
  }
  const platform::PcmFormat& format() const override { return format_; }
  bool prepare(platform::AudioBlock&) override { return true; }
  void unprepare(platform::AudioBlock&) override {}
  bool write(platform::AudioBlock& block) override {
    std::lock_guard lock(state_->mutex);
    state_->queued.push_back(&block);
    // Whole frames only: 4102 bytes at blockAlign 4 count as 1025 frames.
    state_->framesWritten += block.length / format_.blockAlign;
    return true;
  }
  void pause() override {
    std::lock_guard lock(state_->mutex);
    state_->paused = true;
  }
  // The hook is copied under the lock and called without it, so it may reach back into the state,
  // for instance through playOne, without deadlocking.
  void restart() override {
    std::function<void()> hook;
    {
      std::lock_guard lock(state_->mutex);
      hook = state_->onRestart;
    }
    if (hook) hook();
    std::lock_guard lock(state_->mutex);
    state_->paused = false;
    state_->restartsAtFrames.push_back(state_->framesWritten);
  }
  // The queue is swapped out and the counters zeroed under the lock; after callbacks in flight
  // finish, each dropped block is handed back through the callback, in queue order, with the mutex
  // released.
  void reset() override {
    std::deque<platform::AudioBlock*> dropped;
    platform::BlockDoneCallback callback;
    {
      std::unique_lock lock(state_->mutex);
      dropped.swap(state_->queued);
      state_->position = 0;
      state_->framesWritten = 0;
      callback = state_->callback;
      state_->callbackDone.wait(lock, [this] { return state_->callbacksInFlight == 0; });
    }
    for (auto* block : dropped) callback(block);
  }
  // Same pattern as restart: hook first, unlocked, then the position read under the lock.
  uint32_t position() const override {
    std::function<void()> hook;
    {
      std::lock_guard lock(state_->mutex);
      hook = state_->onPosition;
    }
    if (hook) hook();
    std::lock_guard lock(state_->mutex);
    return state_->position;
  }
  void setVolume(uint32_t level) override {
    std::lock_guard lock(state_->mutex);
    state_->volume = level;
  }

 private:
  std::shared_ptr<ScriptedAudioState> state_;
  platform::PcmFormat format_;
};

class ScriptedBackend : public platform::AudioBackend {
 public:
  explicit ScriptedBackend(std::shared_ptr<ScriptedAudioState> state) : state_(std::move(state)) {}
  bool hasDevice() override {
    std::lock_guard lock(state_->mutex);
    return !state_->noDevice;
  }
  platform::AudioOpenResult open(const platform::PcmFormat& format,
                                 platform::BlockDoneCallback onBlockDone,
                                 std::unique_ptr<platform::AudioDevice>& device) override {
    std::lock_guard lock(state_->mutex);
    ++state_->opens;
    // Each open is counted first; with busyOpens at 2 the first two opens answer Busy, the third
    // succeeds, and opens reads 3.
    if (state_->busyOpens > 0) {
      --state_->busyOpens;
      return platform::AudioOpenResult::Busy;
    }
    // A successful open replaces the callback and resets the flags and counters that every device
    // of this backend shares.
    state_->callback = std::move(onBlockDone);
    state_->format = format;
    state_->open = true;
    state_->paused = false;
    state_->position = 0;
    state_->framesWritten = 0;
    device = std::make_unique<ScriptedDevice>(state_, format);
    return platform::AudioOpenResult::Ok;
  }

 private:
  std::shared_ptr<ScriptedAudioState> state_;
};

}  // namespace

ScriptedAudio::ScriptedAudio() : state(std::make_shared<ScriptedAudioState>()) {}

std::unique_ptr<platform::AudioBackend> ScriptedAudio::backend() {
  return std::make_unique<ScriptedBackend>(state);
}

bool ScriptedAudio::playOne() {
  platform::AudioBlock* block = nullptr;
  platform::BlockDoneCallback callback;
  {
    std::lock_guard lock(state->mutex);
    // Nothing plays while the device is closed, paused or has an empty queue.
    if (!state->open || state->paused || state->queued.empty()) return false;
    block = state->queued.front();
    state->queued.pop_front();
    // Whole frames only, as SDL pulls them: bytes short of a frame at the end
    // of a block are not played.
    const uint32_t frames = block->length / state->format.blockAlign;
    state->position += frames;
    state->played.insert(state->played.end(), block->data,
                         block->data + size_t{frames} * state->format.blockAlign);
    callback = state->callback;
    // Counted before the lock is released, so reset and the destructor wait for this callback.
    ++state->callbacksInFlight;
  }
  callback(block);
  {
    std::lock_guard lock(state->mutex);
    --state->callbacksInFlight;
  }
  // Notified after the count drops, outside the lock.
  state->callbackDone.notify_all();
  return true;
}

size_t ScriptedAudio::queuedCount() {
  std::lock_guard lock(state->mutex);
  return state->queued.size();
}

bool ScriptedAudio::paused() {
  std::lock_guard lock(state->mutex);
  return state->paused;
}

// Returns a copy, so the caller may read it while playing goes on.
std::vector<uint8_t> ScriptedAudio::played() {
  std::lock_guard lock(state->mutex);
  return state->played;
}

std::vector<uint32_t> ScriptedAudio::restarts() {
  std::lock_guard lock(state->mutex);
  return state->restartsAtFrames;
}

}  // namespace qv::test

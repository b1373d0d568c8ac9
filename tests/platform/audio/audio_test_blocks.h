#pragma once
// Blocks with recognisable bytes and a recorder of block-done callbacks, for
// the audio device tests.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_device.h"

namespace qv::platform::test {

// Blocks whose bytes count up from a different start in each block.
class TestBlocks {
 public:
  explicit TestBlocks(const std::vector<uint32_t>& lengths) : memory_(lengths.size()) {
    headers_.resize(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
      memory_[i].resize(lengths[i]);
      for (uint32_t b = 0; b < lengths[i]; ++b) memory_[i][b] = static_cast<uint8_t>(i * 40 + b);
      headers_[i].data = memory_[i].data();
      headers_[i].length = headers_[i].filled = lengths[i];
    }
  }
  AudioBlock& operator[](size_t i) { return headers_[i]; }
  size_t size() const { return headers_.size(); }
  std::vector<AudioBlock*> all() {
    std::vector<AudioBlock*> blocks;
    for (AudioBlock& block : headers_) blocks.push_back(&block);
    return blocks;
  }
  // Every block's bytes, in order.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> all;
    for (const auto& block : memory_) all.insert(all.end(), block.begin(), block.end());
    return all;
  }

 private:
  std::vector<std::vector<uint8_t>> memory_;
  std::vector<AudioBlock> headers_;
};

// Records block-done callbacks with the thread each came on.
class BlockRecorder {
 public:
  BlockDoneCallback callback() {
    return [this](AudioBlock* block) {
      std::lock_guard lock(mutex_);
      blocks_.push_back(block);
      threads_.push_back(std::this_thread::get_id());
      changed_.notify_all();
    };
  }
  // Waits until count callbacks have come; false after a generous timeout.
  bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return blocks_.size() >= count; });
  }
  std::vector<AudioBlock*> blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable changed_;
  std::vector<AudioBlock*> blocks_;
  std::vector<std::thread::id> threads_;
};

}  // namespace qv::platform::test

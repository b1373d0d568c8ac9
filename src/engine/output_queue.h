#pragma once
// The Player's connection to the audio device: a ring of equally sized blocks
// through which the decoding thread hands PCM to the device.
//
// Lock order: deviceLock_ before queueLock_. The device's block-done callback
// (audio thread) takes only queueLock_.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/system/event.h"

namespace qv::engine {

using OutputBlock = platform::AudioBlock;

// The formats a run's output opens for, whatever the source kind or plug-in:
// 1 to 8 channels, 1 to 768000 Hz, 8, 16, 24 or 32 bits. The queue is sized
// from the format, so a rate beyond any device (a header claiming 2 GHz would
// size gigabytes of blocks) is refused here before anything is allocated.
inline constexpr uint32_t kMaxOutputChannels = 8;
inline constexpr uint32_t kMaxOutputSampleRate = 768000;
bool isOutputFormat(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample);

// Bytes per block for a format: 1024, 2048 above 11025 Hz, doubled once each for
// a rate above 22050 Hz, more than one channel and more than 8 bits; then
// lowered to whole sample frames.
int32_t blockSizeFor(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample);

// Blocks for a queue length: (ms * bytesPerSecond / blockSize) / 1000 + 1, at least 2.
uint32_t blockCountFor(uint32_t queueLengthMs, uint32_t avgBytesPerSec, int32_t blockSize);

class OutputQueue {
 public:
  static constexpr uint32_t kDefaultQueueLengthMs = 1000;
  static constexpr uint32_t kMinQueueLengthMs = 10;
  static constexpr uint32_t kFullVolume = 0xFFFFFFFF;
  // How often a wait for a free block asks whether the device is lost.
  static constexpr uint32_t kLossPollMs = 100;

  explicit OutputQueue(platform::AudioBackend& backend);
  ~OutputQueue();
  OutputQueue(const OutputQueue&) = delete;
  OutputQueue& operator=(const OutputQueue&) = delete;

  // UI thread, while no device is open. Refused below 10 ms.
  bool setQueueLength(uint32_t ms);
  uint32_t queueLength() const { return queueLengthMs_; }

  // Decoding thread. Opens the device for the format (keeping an open device of
  // the same format) and allocates the blocks; false leaves the queue closed,
  // also for a format that is not an output format.
  bool openForFormat(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample);
  // Decoding thread. Waits until a block is free and returns the next one;
  // none once the device is lost.
  OutputBlock* acquireBlock();
  // Decoding thread. Waits up to ms for a free block; true when one is free.
  bool waitForFreeBlock(uint32_t ms) { return blockFreeEvent_.waitFor(ms); }
  // Decoding thread. Writes the block (its filled count) to the device; an empty
  // block only signals that the next block is free again.
  void submitBlock(OutputBlock* block);
  // Any thread. Drops everything queued; the device is left paused at position 0.
  void resetQueue();
  void setDevicePaused(bool paused);
  // Holds the device lock, so that another thread's decision to pause or start
  // the device and the pause or start itself are one step (every call of the
  // queue still works inside, the lock being recursive). Lock order as for
  // deviceLock_: after the Player's locks, before queueLock_.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> holdDevice() const {
    return std::unique_lock(deviceLock_);
  }
  // Frames the device has played since its last open or reset; 0 without a device.
  uint32_t playedFrames() const;
  bool allPlayed() const;
  // Frames written since the device's open or last reset.
  uint32_t framesWritten() const;
  // The open device has gone away or stopped playing; a run cannot go on.
  bool deviceLost() const;
  int64_t framesQueued() const;
  void setVolume(uint32_t level);
  uint32_t volume() const;
  void closeDevice();

  // Valid while a device is open (read by the decoding thread that opened it).
  int32_t blockSize() const { return blockSize_; }
  uint32_t blockCount() const { return blockCount_; }
  uint32_t queuedBlocks() const;
  bool isOpen() const;

 private:
  void onBlockDone(OutputBlock* block);
  bool allocateBlocks();
  void resetQueueLocked();   // caller holds deviceLock_
  void closeDeviceLocked();  // caller holds deviceLock_

  platform::AudioBackend& backend_;
  uint32_t queueLengthMs_ = kDefaultQueueLengthMs;  // UI thread, only while closed

  // deviceLock_ guards every device call, device_, format_, the block arrays and
  // blockSize_/blockCount_ while they change (the decoding thread reads the latter
  // without it during its own run, when nothing else changes them).
  mutable std::recursive_mutex deviceLock_;
  std::unique_ptr<platform::AudioDevice> device_;
  platform::PcmFormat format_{};
  int32_t blockSize_ = 16384;
  uint32_t blockCount_ = 8;
  std::vector<OutputBlock> blocks_;
  std::unique_ptr<uint8_t[]> blockMemory_;
  uint32_t volumeLevel_ = kFullVolume;  // deviceLock_

  // queueLock_ guards the counters and the event's state changes; the audio
  // thread's callback and the decoding and UI threads all take it.
  mutable std::mutex queueLock_;
  uint32_t queuedBlocks_ = 0;
  uint32_t nextBlock_ = 0;
  uint32_t framesWritten_ = 0;
  platform::ManualResetEvent blockFreeEvent_{true};
};

}  // namespace qv::engine

/*
 * Sizes, opens and feeds the audio device for a run. openForFormat checks the format, opens the
 * device through the backend (retrying while it is busy) and carves one allocation into a ring of
 * prepared blocks. The decoding thread then cycles acquireBlock and submitBlock, while the audio
 * thread's onBlockDone frees blocks. blockFreeEvent_ is set whenever a block is free and reset
 * once all are queued, so acquireBlock waits only while the ring is full. framesWritten_ compared
 * with the device position tells how much is still queued; resetQueue and closeDevice clear the
 * counters along with the device.
 */
#include "engine/output_queue.h"

#include <cstring>
#include <new>

#include "platform/audio/pcm_output.h"
#include "platform/system/thread.h"

namespace qv::engine {

namespace {
constexpr int kOpenAttempts = 10;
constexpr uint32_t kBusyRetryMs = 100;
}  // namespace

// bitsPerSample is checked against UINT16_MAX first, so the narrowing cast passed to
// isPlayableWidth cannot wrap a large value onto a playable width.
bool isOutputFormat(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample) {
  return channels >= 1 && channels <= kMaxOutputChannels && sampleRate >= 1 &&
         sampleRate <= kMaxOutputSampleRate && bitsPerSample <= UINT16_MAX &&
         platform::isPlayableWidth(static_cast<uint16_t>(bitsPerSample));
}

// Example: 16-bit stereo at 44100 Hz starts at 2048 and is doubled three times to 16384, already a
// multiple of its 4-byte frame. 8-bit mono at 8000 Hz stays 1024.
int32_t blockSizeFor(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample) {
  int32_t size = sampleRate > 11025 ? 2048 : 1024;
  if (sampleRate > 22050) size *= 2;
  if (channels > 1) size *= 2;
  if (bitsPerSample > 8) size *= 2;
  // Devices play whole frames only: a block ending mid-frame would lose its
  // last bytes and start the next block in the wrong channel.
  int32_t frameBytes = static_cast<int32_t>(channels * bitsPerSample / 8);
  // Example: 24-bit stereo frames are 6 bytes, so 16384 drops by 16384 % 6 = 4 to 16380. The
  // frameBytes > 0 test keeps a zero frame size out of the modulo.
  if (frameBytes > 0 && frameBytes <= size) size -= size % frameBytes;
  return size;
}

// Example: 1000 ms at 176400 bytes/s with 16384-byte blocks gives 176400000 / 16384 = 10766, then
// / 1000 = 10, then + 1 = 11 blocks. The product is taken in 64 bits because ms times bytes per
// second can pass 2^32.
uint32_t blockCountFor(uint32_t queueLengthMs, uint32_t avgBytesPerSec, int32_t blockSize) {
  uint64_t count =
      (uint64_t{queueLengthMs} * avgBytesPerSec / static_cast<uint32_t>(blockSize)) / 1000 + 1;
  return count < 2 ? 2 : static_cast<uint32_t>(count);
}

OutputQueue::OutputQueue(platform::AudioBackend& backend) : backend_(backend) {}

OutputQueue::~OutputQueue() {
  closeDevice();
}

bool OutputQueue::setQueueLength(uint32_t ms) {
  // Refused while a device is open, because allocateBlocks derives the block count from this
  // length only at open time.
  if (isOpen() || ms < kMinQueueLengthMs) return false;
  queueLengthMs_ = ms;
  return true;
}

bool OutputQueue::isOpen() const {
  std::lock_guard device(deviceLock_);
  return device_ != nullptr;
}

bool OutputQueue::openForFormat(uint32_t channels, uint32_t sampleRate, uint32_t bitsPerSample) {
  std::lock_guard device(deviceLock_);
  // Every false return closes any open device first, so failure always leaves the queue closed.
  if (!isOutputFormat(channels, sampleRate, bitsPerSample) || !backend_.hasDevice()) {
    closeDeviceLocked();
    return false;
  }
  // For the same format the open device and its blocks are kept as they are; neither
  // framesWritten_ nor the ring is reset on this path.
  if (device_ && format_.channels == channels && format_.sampleRate == sampleRate &&
      format_.bitsPerSample == bitsPerSample)
    return true;
  closeDeviceLocked();
  blockSize_ = blockSizeFor(channels, sampleRate, bitsPerSample);
  platform::PcmFormat format = platform::makePcmFormat(static_cast<uint16_t>(channels), sampleRate,
                                                       static_cast<uint16_t>(bitsPerSample));

  auto callback = [this](OutputBlock* block) { onBlockDone(block); };
  platform::AudioOpenResult result = platform::AudioOpenResult::Failed;
  // Only a Busy result is retried, up to 10 attempts 100 ms apart; any other result ends the loop
  // at once.
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    result = backend_.open(format, callback, device_);
    if (result != platform::AudioOpenResult::Busy) break;
    platform::sleepMs(kBusyRetryMs);
  }
  if (result != platform::AudioOpenResult::Ok || !device_) {
    closeDeviceLocked();
    return false;
  }
  format_ = format;
  {
    std::lock_guard queue(queueLock_);
    framesWritten_ = 0;
  }
  // The stored level is applied to each new device, so a volume set while closed takes effect
  // here.
  device_->setVolume(volumeLevel_);
  if (!allocateBlocks()) {
    closeDeviceLocked();
    return false;
  }
  return true;
}

// Caller holds deviceLock_ with an open device.
bool OutputQueue::allocateBlocks() {
  blockCount_ = blockCountFor(queueLengthMs_, format_.avgBytesPerSec, blockSize_);
  // One allocation holds all blocks; block i starts at i * blockSize_ bytes.
  size_t bytes = size_t{blockCount_} * static_cast<size_t>(blockSize_);
  blockMemory_.reset(new (std::nothrow) uint8_t[bytes]);
  if (!blockMemory_) return false;
  std::memset(blockMemory_.get(), 0, bytes);
  blocks_.assign(blockCount_, OutputBlock{});
  for (uint32_t i = 0; i < blockCount_; ++i) {
    OutputBlock& block = blocks_[i];
    block.data = blockMemory_.get() + size_t{i} * static_cast<size_t>(blockSize_);
    block.length = static_cast<uint32_t>(blockSize_);
    block.user = this;
    device_->prepare(block);
  }
  std::lock_guard queue(queueLock_);
  nextBlock_ = 0;
  queuedBlocks_ = 0;
  // With every block free the event is set, so the first acquireBlock returns at once.
  blockFreeEvent_.set();
  return true;
}

OutputBlock* OutputQueue::acquireBlock() {
  // A lost device either stops returning blocks (which would hold the decoding
  // thread here for ever) or, with SDL, goes on taking them into nowhere; so
  // the device is asked once a block and now and then while waiting.
  if (deviceLost()) return nullptr;
  // The wait runs in kLossPollMs slices, so a device lost mid-wait ends it within about one slice.
  while (!blockFreeEvent_.waitFor(kLossPollMs)) {
    if (deviceLost()) return nullptr;
  }
  std::lock_guard queue(queueLock_);
  // Returns the slot after the last one submitted. The same slot keeps coming back until
  // submitBlock advances nextBlock_.
  return &blocks_[nextBlock_];
}

void OutputQueue::submitBlock(OutputBlock* block) {
  // An empty block is not written and nextBlock_ does not move, so the same slot is handed out
  // again; only the event is set.
  if (block->filled == 0) {
    std::lock_guard queue(queueLock_);
    blockFreeEvent_.set();
    return;
  }
  std::lock_guard device(deviceLock_);
  if (device_) device_->write(*block);
  std::lock_guard queue(queueLock_);
  ++queuedBlocks_;
  // Once every block is at the device the event is reset, and acquireBlock waits until onBlockDone
  // frees one.
  if (queuedBlocks_ >= blockCount_) blockFreeEvent_.reset();
  nextBlock_ = (nextBlock_ + 1) % blockCount_;
  // Frames are bytes divided by blockAlign; for example, 16384 bytes of 16-bit stereo (4-byte
  // frames) add 4096 frames.
  if (format_.blockAlign != 0) framesWritten_ += block->filled / format_.blockAlign;
}

// Called on the audio thread and takes only queueLock_, per the lock order. The count is kept from
// going below zero.
void OutputQueue::onBlockDone(OutputBlock*) {
  std::lock_guard queue(queueLock_);
  blockFreeEvent_.set();
  if (queuedBlocks_ > 0) --queuedBlocks_;
}

void OutputQueue::resetQueue() {
  std::lock_guard device(deviceLock_);
  resetQueueLocked();
}

void OutputQueue::resetQueueLocked() {
  if (!device_) return;
  // The second pause, after the reset, leaves the device paused at position 0 with the counters
  // cleared in between.
  device_->pause();
  device_->reset();
  {
    std::lock_guard queue(queueLock_);
    blockFreeEvent_.set();
    queuedBlocks_ = 0;
    framesWritten_ = 0;
    nextBlock_ = 0;
  }
  device_->pause();
}

void OutputQueue::setDevicePaused(bool paused) {
  std::lock_guard device(deviceLock_);
  if (!device_) return;
  if (paused)
    device_->pause();
  else
    device_->restart();
}

bool OutputQueue::deviceLost() const {
  std::lock_guard device(deviceLock_);
  return device_ && device_->lost();
}

uint32_t OutputQueue::playedFrames() const {
  std::lock_guard device(deviceLock_);
  return device_ ? device_->position() : 0;
}

bool OutputQueue::allPlayed() const {
  std::lock_guard device(deviceLock_);
  uint32_t played = device_ ? device_->position() : 0;
  std::lock_guard queue(queueLock_);
  // The position and the written count are read under both locks in the declared order, so they
  // form one consistent pair.
  return played >= framesWritten_;
}

uint32_t OutputQueue::framesWritten() const {
  std::lock_guard queue(queueLock_);
  return framesWritten_;
}

int64_t OutputQueue::framesQueued() const {
  std::lock_guard device(deviceLock_);
  uint32_t played = device_ ? device_->position() : 0;
  std::lock_guard queue(queueLock_);
  // The result is signed, so a position past the written count shows as negative instead of
  // wrapping.
  return int64_t{framesWritten_} - int64_t{played};
}

uint32_t OutputQueue::queuedBlocks() const {
  std::lock_guard queue(queueLock_);
  return queuedBlocks_;
}

void OutputQueue::setVolume(uint32_t level) {
  std::lock_guard device(deviceLock_);
  volumeLevel_ = level;
  // The level is kept even without a device and is applied by the next openForFormat.
  if (device_) device_->setVolume(level);
}

uint32_t OutputQueue::volume() const {
  std::lock_guard device(deviceLock_);
  return volumeLevel_;
}

void OutputQueue::closeDevice() {
  std::lock_guard device(deviceLock_);
  closeDeviceLocked();
}

// The device is destroyed under deviceLock_ only: its destructor may wait for
// an audio callback in flight, and that callback takes queueLock_.
void OutputQueue::closeDeviceLocked() {
  if (device_) {
    // The queue is reset before each block is unprepared and the device destroyed, while the
    // blocks still exist.
    resetQueueLocked();
    for (OutputBlock& block : blocks_) device_->unprepare(block);
    device_.reset();
  }
  {
    // The block arrays are cleared under queueLock_ as well, since acquireBlock reads blocks_
    // under that lock.
    std::lock_guard queue(queueLock_);
    blocks_.clear();
    blockMemory_.reset();
    nextBlock_ = 0;
    queuedBlocks_ = 0;
  }
  format_ = platform::PcmFormat{};
}

}  // namespace qv::engine

// The decoding thread of a playback run and the steps every decode loop uses.

#include "engine/player.h"

namespace qv::engine {

namespace {
constexpr uint32_t kDrainPollMs = 1;
}

void Player::threadProcedure() {
  runFinished_ = false;
  if (state_.load() != PlayerState::Starting) setState(PlayerState::Starting, false);
  if (!prepareOutput()) {
    finishPlayback(false, true);
    return;
  }
  transition(PlayerState::Starting, PlayerState::Playing);
  for (;;) {
    DecodeResult result = source_ ? source_->decodeLoop() : DecodeResult::Failure;
    if (result == DecodeResult::EndOfData) {
      if (finishPlayback(true, false)) return;
      continue;  // a seek arrived while draining
    }
    finishPlayback(false, result == DecodeResult::Failure);
    return;
  }
}

// stop holds controlLock_ while it waits for this thread, so the lock is only
// tried here, giving up as soon as stop has asked the run to end.
bool Player::lockControlUnlessStopped() {
  while (!controlLock_.try_lock()) {
    if (stopRequested_.load()) return false;
    platform::sleepMs(1);
  }
  if (stopRequested_.load()) {
    controlLock_.unlock();
    return false;
  }
  return true;
}

bool Player::prepareOutput() {
  if (stopRequested_.load() || !lockControlUnlessStopped()) return false;
  std::lock_guard control(controlLock_, std::adopt_lock);
  runSettings_ = outputSettings_;
  uint32_t bits = source_ ? source_->bitsPerSample() : 16;
  if (!output_->openForFormat(static_cast<uint32_t>(streamInfo_.channels),
                              static_cast<uint32_t>(streamInfo_.sampleRate), bits))
    return false;
  runBlock_ = RunBlock{nullptr, output_->blockSize(), 0};
  output_->setDevicePaused(true);
  if (source_) source_->runStarting();
  prebuffering_.store(true);
  stopRequested_.store(false);
  // Below normal while the queue fills, only where the chosen level can be had
  // back afterwards; otherwise the chosen level for the whole run.
  platform::ThreadPriority chosen = threadPriorityFor(runSettings_.decodePriority);
  lowerWhileFilling_.store(
      platform::canRaiseThreadPriority(platform::ThreadPriority::BelowNormal, chosen));
  platform::setCurrentThreadPriority(
      lowerWhileFilling_.load() ? platform::ThreadPriority::BelowNormal : chosen);
  return true;
}

void Player::ensureBlock() {
  if (runBlock_.block) return;
  runBlock_.block = output_->acquireBlock();
  runBlock_.spaceLeft = runBlock_.capacity;
}

void Player::handOnBlock() {
  if (!runBlock_.block) return;
  OutputBlock* block = runBlock_.block;
  runBlock_.block = nullptr;
  queueBlock(block, runBlock_.filled());
}

void Player::queueBlock(OutputBlock* block, uint32_t n) {
  block->length = n;
  block->filled = n;
  post(MsgBlockQueued, 0, 0);
  output_->submitBlock(block);
  applyPrebufferRule();
}

// Starts the held-back device once enough is queued, or once every block is at
// the device and nothing more can be queued.
void Player::applyPrebufferRule() {
  if (!prebuffering_.load()) return;
  int64_t threshold = (int64_t{runSettings_.queueLengthMs} * streamInfo_.sampleRate / 1000) *
                      runSettings_.prebufferPercent / 100;
  if (output_->framesQueued() < threshold && output_->queuedBlocks() != output_->blockCount())
    return;
  if (startHeldDevice() && lowerWhileFilling_.load())
    platform::setCurrentThreadPriority(threadPriorityFor(runSettings_.decodePriority));
}

// Starts the device if the run still plays and still holds the device back.
// The check and the start are one step under the device lock, where pause and
// resume change the state, so a pause cannot slip in between.
bool Player::startHeldDevice() {
  auto device = output_->holdDevice();
  if (!prebuffering_.load() || state_.load() != PlayerState::Playing) return false;
  output_->setDevicePaused(false);
  prebuffering_.store(false);
  return true;
}

// Waits until the device has played everything written, starting it if the
// source was too short to meet the prebuffer threshold. Paused devices do not
// advance, so this waits for resume or stop.
void Player::drainOutput(bool& seekArrived) {
  seekArrived = false;
  while (!output_->allPlayed()) {
    startHeldDevice();
    platform::sleepMs(kDrainPollMs);
    if (seekPending_.load()) {
      seekArrived = true;
      return;
    }
    if (stopRequested_.load()) return;
    post(MsgBlockQueued, 0, 0);
  }
}

bool Player::finishPlayback(bool drain, bool failure) {
  if (runFinished_) return true;  // the MP3 loop finished the run before returning
  if (drain) {
    handOnBlock();
    bool seekArrived = false;
    drainOutput(seekArrived);
    if (seekArrived) return false;
  }
  // A seek lands either before this lock (and decoding resumes from it) or
  // after the run has reported stopped (and moves the stopped source); never in
  // between, where the rewind would undo it. A seek's queue reset also makes
  // everything count as played, so the drain may end without having seen it.
  std::lock_guard decode(decodeLock_);
  if (drain && seekPending_.load()) return false;
  output_->closeDevice();
  if (source_) source_->runEnded();
  runBlock_.block = nullptr;
  runBlock_.spaceLeft = 0;
  seekTargetSamples_.store(0);
  prebuffering_.store(false);
  stopRequested_.store(false);
  seekPending_.store(false);
  if (source_) source_->rewind();
  post(MsgBlockQueued, 0, 0);
  setState(PlayerState::Stopped, failure);
  runFinished_ = true;
  return true;
}

void Player::acknowledgeSeek() {
  if (state_.load() == PlayerState::Playing) prebuffering_.store(true);
  output_->resetQueue();
  if (source_) source_->resetAfterSeek();
  seekPending_.store(false);
  runBlock_.block = nullptr;
}

// The bytes a pass produced at the block's free space: scaled, then no longer free.
void Player::countProduced(bool preamp, uint32_t bitsPerSample, uint32_t n) {
  if (preamp) applyPreamp(runBlock_.freeSpace(), n, bitsPerSample);
  runBlock_.spaceLeft -= static_cast<int32_t>(n);
}

DecodeResult Player::runBlockLoop(uint32_t handOnBelow, bool preamp, const FillFn& fill,
                                  const FillFn& finish) {
  uint32_t bits = source_ ? source_->bitsPerSample() : 16;
  for (;;) {
    if (stopRequested_.load()) return DecodeResult::StopRequested;
    if (runBlock_.block && static_cast<uint32_t>(runBlock_.spaceLeft) < handOnBelow) handOnBlock();
    ensureBlock();
    FillResult result;
    {
      std::lock_guard decode(decodeLock_);
      if (seekPending_.load()) {
        acknowledgeSeek();
        continue;
      }
      result = fill(runBlock_.freeSpace(), static_cast<uint32_t>(runBlock_.spaceLeft));
      countProduced(preamp, bits, result.produced);
    }
    if (result.status == FillResult::Status::More && finish) {
      result = finish(runBlock_.freeSpace(), static_cast<uint32_t>(runBlock_.spaceLeft));
      countProduced(preamp, bits, result.produced);
    }
    if (result.status == FillResult::Status::EndOfData) return DecodeResult::EndOfData;
    if (result.status == FillResult::Status::Failure) return DecodeResult::Failure;
  }
}

}  // namespace qv::engine

// The decoding thread of a playback run: it opens the output, runs the
// decoding loop over the current source, drains and ends the run.

#include "engine/player.h"

namespace qv::engine {

namespace {
constexpr uint32_t kDrainPollMs = 1;
// While a song waits in the queue behind the current one, the device is asked
// this often whether it has reached it, so the switch follows its first sample.
constexpr uint32_t kJoinPollMs = 2;
// How long the data end of a song that has just become current waits for the
// user interface to name the song after it; past that it ends the run.
constexpr uint32_t kArmWaitMs = 500;
}  // namespace

void Player::threadProcedure() {
  if (state_.load() != PlayerState::Starting) setState(PlayerState::Starting);
  if (!prepareOutput()) {
    endRun(stopRequested_.load() ? RunEnd::StopAsked : RunEnd::Failed, false);
    return;
  }
  transition(PlayerState::Starting, PlayerState::Playing);
  for (;;) {
    DecodeResult result = source_ ? decodeLoop() : DecodeResult::Failure;
    if (result == DecodeResult::EndOfData) {
      if (!drainOutput()) continue;  // a seek arrived while draining
      // The data ended unless a stop or a lost device cut the drain short.
      RunEnd end = stopRequested_.load()   ? RunEnd::StopAsked
                   : output_->deviceLost() ? RunEnd::Failed
                                           : RunEnd::DataEnded;
      if (endRun(end, true)) return;
      continue;
    }
    endRun(result == DecodeResult::Failure ? RunEnd::Failed : RunEnd::StopAsked, false);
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
  runFormat_ = RunFormat{static_cast<uint32_t>(streamInfo_.channels),
                         static_cast<uint32_t>(streamInfo_.sampleRate), bits};
  if (!output_->openForFormat(runFormat_.channels, runFormat_.sampleRate, bits)) return false;
  decoding_ = source_;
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

// Passes, each: hand on a block that is full enough, take a free one, then
// under decodeLock either act on a seek or let the source fill; the source's
// conversion step (if any) runs after the lock is released, so a seek waits
// for one fill at most. Decoding starts again whenever the source changes: a
// song joined at the end of the data, or a seek that takes the current song
// back from one joined.
DecodeResult Player::decodeLoop() {
  Source* source = nullptr;
  uint32_t handOnBelow = 0;
  bool preamp = false;
  uint32_t bits = 0;
  bool ended = false;  // the source's data ended and no song was joined
  for (;;) {
    if (source != decoding_) {
      source = decoding_;
      {
        std::lock_guard decode(decodeLock_);
        if (!source->startDecoding(static_cast<uint32_t>(runBlock_.capacity)))
          return DecodeResult::Failure;
      }
      handOnBelow = source->handOnBelow();
      preamp = source->takesPreamp();
      bits = source->bitsPerSample();
    }
    if (stopRequested_.load()) return DecodeResult::StopRequested;
    followJoin();
    if (runBlock_.block && static_cast<uint32_t>(runBlock_.spaceLeft) < handOnBelow) handOnBlock();
    if (!ensureBlock()) return DecodeResult::Failure;  // the device is lost
    FillResult result;
    {
      std::lock_guard decode(decodeLock_);
      if (seekPending_.load()) {
        acknowledgeSeek();
        // A source whose data had ended decodes again only once started anew,
        // as after a seek that arrives while draining.
        if (ended) source = nullptr;
        ended = false;
        continue;
      }
      result = source->fill(runBlock_.freeSpace(), static_cast<uint32_t>(runBlock_.spaceLeft));
      countProduced(preamp, bits, result.produced);
    }
    if (result.status == FillStatus::More) {
      result = source->convert(runBlock_.freeSpace(), static_cast<uint32_t>(runBlock_.spaceLeft));
      countProduced(preamp, bits, result.produced);
    }
    if (result.status == FillStatus::EndOfData) {
      const Join join = joinNextSong();
      if (join == Join::NotJoined) return DecodeResult::EndOfData;
      ended = join == Join::Interrupted;
      continue;  // the next song, or a stop or seek to act on
    }
    if (result.status == FillStatus::Failure) return DecodeResult::Failure;
  }
}

// One song follows in the queue at a time: a song shorter than the queue waits
// here until it is heard before the one after it opens.
Player::Join Player::joinNextSong() {
  handOnBlock();
  if (!waitForJoinHeard() || !waitForArm()) return Join::Interrupted;
  if (!lockControlUnlessStopped()) return Join::Interrupted;
  std::lock_guard control(controlLock_, std::adopt_lock);
  if (seekPending_.load()) return Join::Interrupted;
  if (armedPath_.empty()) return Join::NotJoined;
  std::lock_guard decode(decodeLock_);
  Song song;
  for (auto& candidate : sources_[1 - currentSet_]) {
    if (!candidate->open(armedPath_, song)) continue;
    song.source = candidate.get();
    song.kind = candidate->kind();
    break;
  }
  if (!song.source) return Join::NotJoined;  // the playlist tries it again, and drops it
  if (static_cast<uint32_t>(song.info.channels) != runFormat_.channels ||
      static_cast<uint32_t>(song.info.sampleRate) != runFormat_.sampleRate ||
      song.source->bitsPerSample() != runFormat_.bitsPerSample) {
    song.source->close();
    return Join::NotJoined;
  }
  song.source->runStarting();
  next_ = song;
  joinFrame_ = output_->framesWritten();
  joinPending_.store(true);
  decoding_ = song.source;
  return Join::Joined;
}

bool Player::waitForJoinHeard() {
  for (;;) {
    followJoin();
    if (!joinPending_.load()) return true;
    if (waitCutShort()) return false;
    startHeldDevice();
    platform::sleepMs(kDrainPollMs);
  }
}

bool Player::waitForArm() {
  for (uint32_t waited = 0;; waited += kDrainPollMs) {
    if (!lockControlUnlessStopped()) return false;
    const bool awaited = armAwaited_;
    controlLock_.unlock();
    if (!awaited || waited >= kArmWaitMs) return true;
    if (waitCutShort()) return false;
    startHeldDevice();
    platform::sleepMs(kDrainPollMs);
  }
}

void Player::followJoin() {
  if (!joinPending_.load() || output_->playedFrames() < joinFrame_) return;
  if (!lockControlUnlessStopped()) return;
  std::lock_guard control(controlLock_, std::adopt_lock);
  followJoinLocked();
}

// Caller holds decodeLock_.
void Player::dropNextSong() {
  if (!joinPending_.load()) return;
  next_.source->runEnded();
  next_.source->close();
  next_ = Song{};
  joinPending_.store(false);
  decoding_ = source_;
}

bool Player::ensureBlock() {
  if (runBlock_.block) return true;
  while (joinPending_.load() && !output_->waitForFreeBlock(kJoinPollMs)) {
    followJoin();
    if (waitCutShort()) break;
  }
  runBlock_.block = output_->acquireBlock();
  runBlock_.spaceLeft = runBlock_.capacity;
  return runBlock_.block != nullptr;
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
  output_->submitBlock(block);
  applyPrebufferRule();
}

// Starts the held-back device once enough is queued, or once every block is at
// the device and nothing more can be queued.
void Player::applyPrebufferRule() {
  if (!prebuffering_.load()) return;
  int64_t threshold = (int64_t{runSettings_.queueLengthMs} * runFormat_.sampleRate / 1000) *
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

// A seek moves the current source; a song joined behind it goes.
void Player::acknowledgeSeek() {
  if (state_.load() == PlayerState::Playing) prebuffering_.store(true);
  output_->resetQueue();
  dropNextSong();
  source_->resetAfterSeek();
  seekPending_.store(false);
  runBlock_.block = nullptr;
}

void Player::countProduced(bool preamp, uint32_t bitsPerSample, uint32_t n) {
  if (preamp) preamp_.apply(runBlock_.freeSpace(), n, bitsPerSample);
  runBlock_.spaceLeft -= static_cast<int32_t>(n);
}

// Hands on the last, partly filled block and waits until the device has played
// everything written, starting it if the source was too short to meet the
// prebuffer threshold. Paused devices do not advance, so this waits for resume
// or stop.
bool Player::drainOutput() {
  handOnBlock();
  while (!output_->allPlayed()) {
    followJoin();
    startHeldDevice();
    platform::sleepMs(kDrainPollMs);
    if (seekPending_.load()) return false;
    if (stopRequested_.load() || output_->deviceLost()) return true;
  }
  followJoin();  // a joined song played out whole is still announced
  return true;
}

bool Player::endRun(RunEnd end, bool afterDrain) {
  // A seek lands either before this lock (and decoding resumes from it) or
  // after the run has reported stopped (and moves the stopped source); never in
  // between, where the rewind would undo it. A seek's queue reset also makes
  // everything count as played, so the drain may end without having seen it.
  std::lock_guard decode(decodeLock_);
  if (afterDrain && seekPending_.load()) return false;
  output_->closeDevice();
  dropNextSong();
  if (source_) source_->runEnded();
  runBlock_.block = nullptr;
  runBlock_.spaceLeft = 0;
  seekTargetSamples_.store(0);
  songStartFrame_.store(0);
  prebuffering_.store(false);
  stopRequested_.store(false);
  seekPending_.store(false);
  if (source_) source_->rewind(*this);
  setState(PlayerState::Stopped, end);
  return true;
}

}  // namespace qv::engine

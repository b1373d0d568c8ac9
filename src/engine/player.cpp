#include "engine/player.h"

#include <cstdint>
#include <new>

namespace qv::engine {

namespace {

// Milliseconds truncated to 32 bits. Very low rates can make more than 32 bits
// hold: those read as the longest time there is.
int32_t clampedMs(double ms) {
  if (ms >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return ms > 0 ? static_cast<int32_t>(ms) : 0;
}

}  // namespace

platform::ThreadPriority threadPriorityFor(int32_t level) {
  if (level <= 2) return platform::ThreadPriority::AboveNormal;
  if (level == 3) return platform::ThreadPriority::Normal;
  return platform::ThreadPriority::BelowNormal;
}

std::unique_ptr<Player> Player::create(PlayerSetup setup) {
  if (!setup.audio) return nullptr;
  std::unique_ptr<Player> player(new (std::nothrow) Player(setup));
  if (!player) return nullptr;
  if (setup.makeSources) player->sources_[0] = setup.makeSources();
  for (const auto& source : player->sources_[0])
    if (std::unique_ptr<Source> sibling = source->makeSibling())
      player->sources_[1].push_back(std::move(sibling));
  return player;
}

Player::Player(PlayerSetup& setup)
    : audio_(std::move(setup.audio)), output_(std::make_unique<OutputQueue>(*audio_)) {
  outputSettings_.queueLengthMs = static_cast<int32_t>(output_->queueLength());
  preamp_.set(equalizer_.enabled, equalizer_.preamp);
}

Player::~Player() {
  close();
  output_->closeDevice();
  for (auto& set : sources_) set.clear();  // plug-ins unload with their sources
}

void Player::setNotifyWindow(platform::MessageSink* window) {
  notifyWindow_.store(window);
}

void Player::post(uint32_t message, uintptr_t first, intptr_t second) {
  if (platform::MessageSink* window = notifyWindow_.load()) window->post(message, first, second);
}

// Posts only real changes of the state value; why the run ended goes only
// with the stopped state.
void Player::setState(PlayerState state, RunEnd end) {
  if (state_.exchange(state) == state) return;
  intptr_t second = state == PlayerState::Stopped ? static_cast<intptr_t>(end) : 0;
  post(MsgStateChanged, static_cast<uintptr_t>(state), second);
}

// Changes the state only if it still is `from`: the decoding thread may end the
// run at the same moment the user pauses or resumes.
bool Player::transition(PlayerState from, PlayerState to) {
  if (!state_.compare_exchange_strong(from, to)) return false;
  post(MsgStateChanged, static_cast<uintptr_t>(to), 0);
  return true;
}

bool Player::open(const std::u16string& path) {
  std::lock_guard control(controlLock_);
  close();
  for (auto& source : sources_[currentSet_]) {
    if (source->open(path, *this)) {
      source_ = source.get();
      kind_ = source->kind();
      return true;
    }
  }
  return false;
}

void Player::close() {
  std::lock_guard control(controlLock_);
  stopLocked();
  for (auto& set : sources_)
    for (auto& source : set) source->close();
  armedPath_.clear();
  armAwaited_ = false;
  currentSet_ = 0;  // the first set holds every kind
  source_ = nullptr;
  kind_ = SourceKind::None;
  streamInfo_ = StreamInfo{};
  totalSamples_ = 0;
}

void Player::armNext(const std::u16string& path) {
  std::lock_guard control(controlLock_);
  if (path == armedPath_ && !armAwaited_) return;
  armedPath_ = path;
  armAwaited_ = false;
  followJoinLocked();
  // The song queued behind the current one is not the one to follow any more:
  // the current one is decoded again from where it is heard, which drops it.
  if (joinPending_.load()) seekLocked(position());
}

SourceKind Player::kind() const {
  std::lock_guard control(controlLock_);
  return kind_;
}

StreamInfo Player::streamInfo() const {
  std::lock_guard control(controlLock_);
  return streamInfo_;
}

uint32_t Player::totalSamples() const {
  std::lock_guard control(controlLock_);
  return totalSamples_;
}

void Player::setStreamInfo(const StreamInfo& info, uint32_t totalSamples) {
  streamInfo_ = info;
  totalSamples_ = totalSamples;
}

bool Player::play() {
  std::lock_guard control(controlLock_);
  if (kind_ == SourceKind::None) return false;
  switch (state_.load()) {
    case PlayerState::Paused:
      resumeLocked();
      return true;
    case PlayerState::Stopped:
      return startRunLocked();
    default:
      return false;
  }
}

// The state turns starting here, before the thread exists, so that a second
// play cannot start a second thread beside a live one. A thread still held has
// reported stopped already and only returns; it is joined first.
bool Player::startRunLocked() {
  joinThreadLocked();
  state_.store(PlayerState::Starting);
  decodingThread_ = platform::Thread::start([this] { threadProcedure(); });
  if (!decodingThread_) {
    state_.store(PlayerState::Stopped);
    return false;
  }
  post(MsgStateChanged, static_cast<uintptr_t>(PlayerState::Starting), 0);
  return true;
}

void Player::joinThreadLocked() {
  if (!decodingThread_) return;
  decodingThread_->join();
  decodingThread_.reset();
}

// The state and the device change under the device lock, where the decoding
// thread decides to start the device: it sees the pause whole or not at all.
void Player::pause() {
  std::lock_guard control(controlLock_);
  if (kind_ == SourceKind::None) return;
  auto device = output_->holdDevice();
  if (state_.load() == PlayerState::Playing) {
    if (!transition(PlayerState::Playing, PlayerState::Paused)) return;
    output_->setDevicePaused(true);
    prebuffering_.store(false);
  } else if (state_.load() == PlayerState::Paused) {
    resumeLocked();
  }
}

// With every block at the device nothing more can be queued: start now.
// Otherwise the decoding thread starts the device once the prebuffer is met.
// Under the device lock, like the decoding thread's count of queued blocks.
void Player::resumeLocked() {
  auto device = output_->holdDevice();
  if (output_->isOpen() && output_->queuedBlocks() == output_->blockCount())
    output_->setDevicePaused(false);
  else
    prebuffering_.store(true);
  transition(PlayerState::Paused, PlayerState::Playing);
}

void Player::stop() {
  std::lock_guard control(controlLock_);
  stopLocked();
}

void Player::stopLocked() {
  if (decodingThread_) {
    stopRequested_.store(true);
    output_->resetQueue();  // wakes a thread waiting for a block
    joinThreadLocked();
  }
  seekTargetSamples_.store(0);
  songStartFrame_.store(0);
  prebuffering_.store(false);
  stopRequested_.store(false);
  seekPending_.store(false);
  seekLocked(0);
}

bool Player::seek(int32_t ms) {
  std::lock_guard control(controlLock_);
  return seekLocked(ms);
}

bool Player::seekLocked(int32_t ms) {
  followJoinLocked();
  if (kind_ == SourceKind::None || !source_) return false;
  if (ms < 0) ms = 0;
  if (ms >= duration()) return false;
  // A stopped run whose thread is still held only returns; let it finish so its
  // last rewind cannot undo this seek.
  if (state_.load() == PlayerState::Stopped) joinThreadLocked();
  bool ok;
  {
    std::lock_guard decode(decodeLock_);
    ok = source_->seek(ms, *this);
  }
  if (ok && lowerWhileFilling_.load() && decodingThread_ && !decodingThread_->finished())
    decodingThread_->setPriority(platform::ThreadPriority::BelowNormal);
  return ok;
}

void Player::sought(uint32_t targetSample) {
  seekTargetSamples_.store(targetSample);
  songStartFrame_.store(0);
  seekPending_.store(true);
  output_->resetQueue();
}

int32_t Player::position() {
  std::lock_guard control(controlLock_);
  followJoinLocked();
  if (kind_ == SourceKind::None || streamInfo_.sampleRate <= 0) return 0;
  double samples = seekTargetSamples_.load();
  if (state_.load() != PlayerState::Stopped) {
    const uint32_t played = output_->playedFrames();
    const uint32_t start = songStartFrame_.load();
    if (played > start) samples += played - start;
  }
  return clampedMs(samples * 1000.0 / streamInfo_.sampleRate);
}

// The switch from the song heard to the one that follows happens under both
// locks, so a seek or a query sees one song whole; whichever thread notices
// the device past the join first makes it.
void Player::followJoinLocked() {
  if (!joinPending_.load() || seekPending_.load()) return;
  if (output_->playedFrames() < joinFrame_) return;
  std::lock_guard decode(decodeLock_);
  if (!joinPending_.load() || seekPending_.load()) return;
  source_->runEnded();
  for (auto& source : sources_[currentSet_]) source->close();
  currentSet_ = 1 - currentSet_;
  source_ = next_.source;
  kind_ = next_.kind;
  streamInfo_ = next_.info;
  totalSamples_ = next_.totalSamples;
  next_ = Song{};
  armedPath_.clear();  // taken: what follows the new song is named anew
  armAwaited_ = true;
  seekTargetSamples_.store(0);
  songStartFrame_.store(joinFrame_);
  joinPending_.store(false);
  post(MsgSongChanged, 0, 0);
}

int32_t Player::duration() const {
  std::lock_guard control(controlLock_);
  if (kind_ == SourceKind::None || streamInfo_.sampleRate <= 0) return 0;
  return clampedMs(static_cast<double>(totalSamples_) / streamInfo_.sampleRate * 1000.0);
}

void Player::setVolume(uint32_t level) {
  output_->setVolume(level);
}

void Player::setEqualizer(const EqualizerSettings& settings) {
  equalizer_ = settings;
  preamp_.set(settings.enabled, settings.preamp);
  for (auto& set : sources_)
    for (auto& source : set) source->setEqualizer(settings);
}

bool Player::setOutputSettings(const OutputSettings& settings) {
  std::lock_guard control(controlLock_);
  if (state_.load() != PlayerState::Stopped) return false;
  if (settings.prebufferPercent < 0 || settings.prebufferPercent > 100) return false;
  if (settings.queueLengthMs != outputSettings_.queueLengthMs) {
    output_->closeDevice();
    if (!output_->setQueueLength(static_cast<uint32_t>(settings.queueLengthMs))) return false;
  }
  outputSettings_ = settings;
  return true;
}

OutputSettings Player::getOutputSettings() const {
  std::lock_guard control(controlLock_);
  return outputSettings_;
}

std::vector<std::u16string> Player::filePatterns() const {
  std::vector<std::u16string> patterns;
  for (const auto& source : sources_[0]) source->addFilePatterns(patterns);
  return patterns;
}

}  // namespace qv::engine

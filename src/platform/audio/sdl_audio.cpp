// The SDL audio device: SDL's audio callback pulls bytes from the written
// blocks in order; a thread of the device's own returns the blocks pulled to
// the end, so SDL's audio thread never waits on the owner's locks.
//
// Lock order: SDL's device lock (held by SDL around the audio callback and
// taken by SDL_PauseAudioDevice) before mutex_. mutex_ is never held while
// calling SDL or a block-done callback.

#include "platform/audio/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/audio/pcm_output.h"
#include "platform/system/thread.h"

namespace qv::platform {

namespace {

// SDL's subsystem init and quit are not safe to run on two threads at once.
std::mutex& sdlInitMutex() {
  static std::mutex mutex;
  return mutex;
}

// Keeps SDL's audio subsystem initialised while a backend or stream uses it.
// SDL counts inits per subsystem, so every session quits its own.
class SdlAudioSession {
 public:
  // None when SDL has no usable audio driver.
  static std::shared_ptr<SdlAudioSession> start() {
    std::lock_guard lock(sdlInitMutex());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    return std::shared_ptr<SdlAudioSession>(new SdlAudioSession());
  }
  ~SdlAudioSession() {
    std::lock_guard lock(sdlInitMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  SdlAudioSession(const SdlAudioSession&) = delete;
  SdlAudioSession& operator=(const SdlAudioSession&) = delete;

  // False when the driver lists no output device. A driver that cannot list
  // its devices (-1) may still play through its default one.
  bool hasOutput() const { return SDL_GetNumAudioDevices(0) != 0; }

  // A driver whose server went away keeps answering from its dead connection
  // (SDL's PulseAudio driver connects once, at init), so the next open starts
  // SDL audio afresh. Any thread.
  void markStale() { stale_ = true; }
  bool isStale() const { return stale_; }

 private:
  SdlAudioSession() = default;
  std::atomic<bool> stale_{false};
};

bool isBusyError(const char* message) {
  std::string text(message ? message : "");
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("busy") != std::string::npos;
}

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice(const PcmFormat& format, BlockDoneCallback onBlockDone,
                 std::shared_ptr<SdlAudioSession> session, const SdlStallLimits& limits)
      : format_(format),
        onBlockDone_(std::move(onBlockDone)),
        session_(std::move(session)),
        limits_(limits),
        outputFrameBytes_(format.channels * outputBytesPerSample(format.bitsPerSample)),
        silence_(outputSilence(format.bitsPerSample)) {}

  ~SdlAudioDevice() override {
    if (id_ != 0) SDL_CloseAudioDevice(id_);  // joins SDL's thread: no pull runs after this
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    returner_.reset();  // joins, after any callback in flight
  }

  // Opens SDL's default output and starts it playing.
  AudioOpenResult open() {
    returner_ = Thread::start([this] { returnFinished(); });
    if (!returner_) return AudioOpenResult::Failed;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format_.sampleRate);
    wanted.format = format_.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(format_.channels);
    wanted.samples = static_cast<Uint16>(sdlBufferFrames(format_.sampleRate));
    wanted.callback = &SdlAudioDevice::pullThunk;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the card wants.
    id_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id_ == 0)
      return isBusyError(SDL_GetError()) ? AudioOpenResult::Busy : AudioOpenResult::Failed;
    bufferFrames_ = obtained.samples;
    lastPull_ = std::chrono::steady_clock::now();
    pulledSinceStart_ = false;
    SDL_PauseAudioDevice(id_, 0);
    return AudioOpenResult::Ok;
  }

  const PcmFormat& format() const override { return format_; }

  bool prepare(AudioBlock& block) override { return block.data != nullptr || block.length == 0; }

  void unprepare(AudioBlock&) override {}

  bool write(AudioBlock& block) override {
    if (block.data == nullptr && block.length != 0) return false;
    std::lock_guard lock(mutex_);
    if (std::find(queue_.begin(), queue_.end(), &block) != queue_.end()) return false;
    queue_.push_back(&block);
    return true;
  }

  void pause() override {
    {
      std::lock_guard lock(mutex_);
      paused_ = true;
    }
    SDL_PauseAudioDevice(id_, 1);
  }

  void restart() override {
    {
      std::lock_guard lock(mutex_);
      paused_ = false;
      lastPull_ = std::chrono::steady_clock::now();  // a pause is not a stall
      pulledSinceStart_ = false;
    }
    SDL_PauseAudioDevice(id_, 0);
  }

  void reset() override {
    std::vector<AudioBlock*> dropped;
    {
      std::unique_lock lock(mutex_);
      // Pulled but not yet returned blocks come first: they were written first.
      dropped.assign(finished_.begin(), finished_.end());
      dropped.insert(dropped.end(), queue_.begin(), queue_.end());
      finished_.clear();
      queue_.clear();
      frontOffset_ = 0;
      position_ = 0;
      outputFrames_ = 0;
      // The caller recounts after reset: a return in flight must be over first.
      changed_.wait(lock, [this] { return !returning_; });
    }
    for (AudioBlock* block : dropped) returnBlock(block);
  }

  // Frames pulled are still in SDL's buffer for one more pull; they count as
  // played once SDL has asked for a buffer's worth behind them, so a run that
  // ends when everything is played does not cut off the last buffer.
  uint32_t position() const override {
    std::lock_guard lock(mutex_);
    uint64_t heard = outputFrames_ > bufferFrames_ ? outputFrames_ - bufferFrames_ : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(position_, heard));
  }

  void setVolume(uint32_t level) override {
    std::lock_guard lock(mutex_);
    volume_ = level;
  }

  // SDL reports a removed device (a server gone, a DAC unplugged) as stopped.
  bool lost() const override {
    bool stalled;
    {
      std::lock_guard lock(mutex_);
      stalled =
          !paused_ && !queue_.empty() &&
          sdlPullOverdue(std::chrono::steady_clock::now() - lastPull_, pulledSinceStart_, limits_);
    }
    if (!stalled && SDL_GetAudioDeviceStatus(id_) != SDL_AUDIO_STOPPED) return false;
    session_->markStale();
    return true;
  }

 private:
  static void SDLCALL pullThunk(void* self, Uint8* stream, int length) {
    static_cast<SdlAudioDevice*>(self)->pull(stream, static_cast<uint32_t>(std::max(length, 0)));
  }

  // SDL's audio thread: fills the buffer from the queued blocks, silence
  // where they run out, and hands completed blocks to the returning thread.
  void pull(uint8_t* out, uint32_t length) {
    const uint32_t wanted = length / outputFrameBytes_;
    uint32_t filled = 0;
    bool finishedAny = false;
    {
      std::lock_guard lock(mutex_);
      lastPull_ = std::chrono::steady_clock::now();
      if (!paused_) {
        pulledSinceStart_ = true;
        filled = pullFrames(out, wanted, finishedAny);
        outputFrames_ += wanted;
      }
    }
    if (finishedAny) changed_.notify_all();
    const uint32_t used = filled * outputFrameBytes_;
    std::memset(out + used, silence_, length - used);
  }

  // Caller holds mutex_. Converts up to wanted frames into out; returns the
  // frames written and sets finishedAny when a block was pulled to its end.
  uint32_t pullFrames(uint8_t* out, uint32_t wanted, bool& finishedAny) {
    uint32_t filled = 0;
    while (!queue_.empty()) {
      AudioBlock* block = queue_.front();
      const uint32_t available = (block->length - frontOffset_) / format_.blockAlign;
      if (available == 0) {  // trailing bytes short of a frame are not played
        queue_.pop_front();
        frontOffset_ = 0;
        finished_.push_back(block);
        finishedAny = true;
        continue;
      }
      if (filled == wanted) break;
      const uint32_t frames = std::min(available, wanted - filled);
      convertFrames(format_, block->data + frontOffset_, frames, volume_,
                    out + size_t{filled} * outputFrameBytes_);
      frontOffset_ += frames * format_.blockAlign;
      filled += frames;
      position_ += frames;
    }
    return filled;
  }

  // The returning thread: calls back for each finished block, in order.
  void returnFinished() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || !finished_.empty(); });
      if (stopping_) return;
      AudioBlock* block = finished_.front();
      finished_.pop_front();
      returning_ = true;
      lock.unlock();
      returnBlock(block);
      lock.lock();
      returning_ = false;
      changed_.notify_all();
    }
  }

  void returnBlock(AudioBlock* block) {
    if (onBlockDone_) onBlockDone_(block);
  }

  const PcmFormat format_;
  const BlockDoneCallback onBlockDone_;
  const std::shared_ptr<SdlAudioSession> session_;
  const SdlStallLimits limits_;
  const uint32_t outputFrameBytes_;
  const uint8_t silence_;
  SDL_AudioDeviceID id_ = 0;  // set by open before the device is shared; 0 when not open

  // Guards the fields below. Taken by the caller's thread, SDL's audio thread
  // and the returning thread.
  mutable std::mutex mutex_;
  std::condition_variable changed_;   // finished_, returning_ or stopping_ changed
  std::deque<AudioBlock*> queue_;     // written, not pulled to the end; the front one is playing
  uint32_t frontOffset_ = 0;          // bytes of the front block already pulled
  std::deque<AudioBlock*> finished_;  // pulled to the end, not yet returned
  uint32_t position_ = 0;             // frames pulled since open or reset
  uint64_t outputFrames_ = 0;         // frames SDL asked for while running, silence included
  uint32_t bufferFrames_ = 0;         // SDL's buffer; set by open
  uint32_t volume_ = kFullVolume;     // packed stereo level applied while pulling
  bool paused_ = false;               // pulls play silence and keep the position
  std::chrono::steady_clock::time_point lastPull_;  // SDL's last pull, or the last start
  bool pulledSinceStart_ = false;                   // a running pull came after the last start
  bool stopping_ = false;
  bool returning_ = false;  // the returning thread is inside the block-done callback

  std::unique_ptr<Thread> returner_;  // set by open; joined on destruction
};

// What SDL can be handed after the conversion to 8 or 16 bits.
bool isOpenableFormat(const PcmFormat& format) {
  return format.formatTag == kWaveFormatPcm && format.channels >= 1 && format.channels <= 8 &&
         format.sampleRate > 0 && format.sampleRate <= 384000 &&
         isPlayableWidth(format.bitsPerSample) &&
         format.blockAlign == format.channels * (format.bitsPerSample / 8);
}

class SdlAudioBackend final : public AudioBackend {
 public:
  explicit SdlAudioBackend(const SdlStallLimits& limits) : limits_(limits) {}

  bool hasDevice() override {
    auto audio = session();
    return audio && audio->hasOutput();
  }

  AudioOpenResult open(const PcmFormat& format, BlockDoneCallback onBlockDone,
                       std::unique_ptr<AudioDevice>& device) override {
    auto audio = session();
    if (!audio || !audio->hasOutput()) {
      if (audio) audio->markStale();
      return AudioOpenResult::NoDevice;
    }
    if (!isOpenableFormat(format)) return AudioOpenResult::Failed;
    auto opened = std::make_unique<SdlAudioDevice>(format, std::move(onBlockDone), audio, limits_);
    AudioOpenResult result = opened->open();
    if (result == AudioOpenResult::Ok)
      device = std::move(opened);
    else
      audio->markStale();  // the server may be back by the next open
    return result;
  }

 private:
  // SDL audio starts on first use; a failed or stale start is tried again next time.
  std::shared_ptr<SdlAudioSession> session() {
    std::lock_guard lock(mutex_);
    if (session_ && session_->isStale())
      session_.reset();  // quits SDL audio once no device holds it
    if (!session_) session_ = SdlAudioSession::start();
    return session_;
  }

  const SdlStallLimits limits_;
  std::mutex mutex_;                          // guards session_
  std::shared_ptr<SdlAudioSession> session_;  // guarded by mutex_
};

}  // namespace

uint32_t sdlBufferFrames(uint32_t sampleRate) {
  uint32_t frames = 256;
  while (frames < 32768 && frames < sampleRate / 12) frames *= 2;
  return frames;
}

bool sdlPullOverdue(std::chrono::steady_clock::duration sinceLastPull, bool pulledSinceStart,
                    const SdlStallLimits& limits) {
  return sinceLastPull > (pulledSinceStart ? limits.afterPull : limits.firstPull);
}

std::unique_ptr<AudioBackend> makeSdlAudioBackend(const SdlStallLimits& limits) {
  return std::make_unique<SdlAudioBackend>(limits);
}

std::unique_ptr<AudioBackend> makeSdlAudioBackend() {
  return makeSdlAudioBackend(SdlStallLimits{});
}

}  // namespace qv::platform

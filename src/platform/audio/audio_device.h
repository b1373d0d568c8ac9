#pragma once
// The block audio device: the engine writes whole PCM blocks and is told, on
// the device's own thread, when each one has been played.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace qv::platform {

inline constexpr uint16_t kWaveFormatPcm = 1;

// A PCM format in the stored WAVE layout's terms.
struct PcmFormat {
  uint16_t formatTag = kWaveFormatPcm;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;  // bytes per sample frame
  uint16_t bitsPerSample = 0;
  bool operator==(const PcmFormat&) const = default;
};

// PCM format for channels, rate and bits, with the derived byte rates filled in.
PcmFormat makePcmFormat(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample);

// Buffer header handed to the device. The first three fields keep the order of
// the plug-in block header (data, length, filled); `user` points back at the owner.
struct AudioBlock {
  uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes the device plays from data
  uint32_t filled = 0;  // bytes the producer filled (equal to length when written)
  void* user = nullptr;
};

enum class AudioOpenResult { Ok, NoDevice, Busy, Failed };

// Called on the device's thread for each block it has finished with, in write
// order; also called at once (on the calling thread) for every block reset drops.
// The device holds none of its own locks while calling it, so the callback may
// take the caller's locks.
using BlockDoneCallback = std::function<void(AudioBlock*)>;

// An open output stream. Destroying it closes the stream; blocks still queued
// are dropped without a callback. All calls may come from any thread but are
// serialised by the caller.
// reset() and the destructor wait for a block-done callback running on the
// device's thread, so neither may be called while holding a lock that callback
// takes, nor from the callback itself. After reset() returns no callback runs
// until another block is written; after destruction none runs at all.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const PcmFormat& format() const = 0;
  virtual bool prepare(AudioBlock& block) = 0;
  virtual void unprepare(AudioBlock& block) = 0;
  // Queues the block; it is played after every block written before it.
  virtual bool write(AudioBlock& block) = 0;
  virtual void pause() = 0;
  virtual void restart() = 0;
  // Returns every queued block through the callback at once and sets the position to 0.
  virtual void reset() = 0;
  // Sample frames played since open or the last reset.
  virtual uint32_t position() const = 0;
  // Packed stereo level: low 16 bits left, high 16 bits right, 0xFFFF is full.
  virtual void setVolume(uint32_t level) = 0;
  // True once the output has gone away (unplugged, the sound server ended) or
  // stopped taking data while running: nothing written will play any more.
  // Cheap; may be polled.
  virtual bool lost() const { return false; }
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // False when the system has no audio output device at all.
  virtual bool hasDevice() = 0;
  // Opens a stream for the format; the device starts running (not paused).
  virtual AudioOpenResult open(const PcmFormat& format, BlockDoneCallback onBlockDone,
                               std::unique_ptr<AudioDevice>& device) = 0;
};

// Real sound through SDL2 audio.
std::unique_ptr<AudioBackend> makeSdlAudioBackend();

// Receives the bytes of each block the offline device plays, in order.
using PcmSink = std::function<void(const PcmFormat& format, const uint8_t* data, uint32_t size)>;

// What an offline backend's streams were asked to do, for tests that drive the
// backend through another object. Written by the backend, read from any thread.
struct OfflineAudioMonitor {
  std::atomic<uint32_t> openCalls{0};        // every open, whatever it answered
  std::atomic<uint32_t> openStreams{0};      // streams open now
  std::atomic<uint32_t> volume{0xFFFFFFFF};  // last level set on any stream
  std::atomic<bool> paused{false};           // pause state of the last stream told
  std::atomic<uint32_t> resets{0};           // reset calls on any stream
};

// A clock turned by hand: streams that play by it play only the frames it
// has been advanced by, one after the other, whatever real time passes. Any
// thread.
class OfflineAudioClock {
 public:
  void advance(uint32_t frames) {
    std::lock_guard lock(mutex_);
    granted_ += frames;
  }
  // Frames played by its streams so far.
  uint64_t played() const {
    std::lock_guard lock(mutex_);
    return played_;
  }
  // The device's thread: takes up to frames of what has been granted.
  uint32_t take(uint32_t frames) {
    std::lock_guard lock(mutex_);
    const uint64_t left = granted_ - played_;
    const uint32_t taken = left < frames ? static_cast<uint32_t>(left) : frames;
    played_ += taken;
    return taken;
  }

 private:
  mutable std::mutex mutex_;  // guards both counts
  uint64_t granted_ = 0;
  uint64_t played_ = 0;
};

struct OfflineAudioOptions {
  PcmSink sink;                  // may be empty: the audio is discarded
  uint32_t framesPerSecond = 0;  // playing pace; 0 plays every block as soon as it is due
  std::shared_ptr<OfflineAudioClock> clock;  // when set, the pace: framesPerSecond is not used
  bool noDevice = false;                     // hasDevice() answers false
  int busyOpens = 0;                         // the first this many opens answer Busy
  bool failOpens = false;                    // every open answers Failed
  int loseAfterBlocks = 0;  // > 0: each stream is lost once it has played this many blocks
  std::shared_ptr<OfflineAudioMonitor> monitor;  // may be empty
};

// No sound card: a thread of its own plays the written blocks into the sink.
// Paused streams do not advance. The sink is called on that thread, one call
// per block with all its bytes, when the block has played; it must not call
// back into the device.
std::unique_ptr<AudioBackend> makeOfflineAudioBackend(OfflineAudioOptions options);

}  // namespace qv::platform

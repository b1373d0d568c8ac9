#pragma once
// The playback engine: opens a source, runs each playback on a decoding thread
// of its own, feeds the audio device through the OutputQueue, and posts every
// change of its state to one window.
//
// Threads: every public operation is called on the user-interface thread. The
// decoding thread of the current run uses the "run steps" below; the audio
// device's thread only touches the OutputQueue.
//
// Lock order: controlLock_, then decodeLock_, then the OutputQueue's deviceLock
// and queueLock; a source's own locks are taken innermost.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/output_queue.h"
#include "engine/player_types.h"
#include "engine/preamp.h"
#include "engine/source.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "platform/system/thread.h"

namespace qv::engine {

class Player;

// Builds the source kinds in the order open tries them (plug-ins, MP3, Ogg
// Vorbis, WAV); each keeps a reference to the Player it serves.
using SourceFactory = std::function<std::vector<std::unique_ptr<Source>>(Player&)>;

struct PlayerSetup {
  std::unique_ptr<platform::AudioBackend> audio;
  SourceFactory makeSources;
};

// The output block the decoding thread is filling.
struct RunBlock {
  OutputBlock* block = nullptr;
  int32_t capacity = 0;   // bytes per block, copied from the queue when a run starts
  int32_t spaceLeft = 0;  // bytes still free in block
  uint8_t* freeSpace() const { return block->data + (capacity - spaceLeft); }
  uint32_t filled() const { return static_cast<uint32_t>(capacity - spaceLeft); }
};

// What a fill pass of a block loop reports.
struct FillResult {
  enum class Status { More, EndOfData, Failure };
  uint32_t produced = 0;
  Status status = Status::More;
};

class Player {
 public:
  // None only when the parts cannot be had.
  static std::unique_ptr<Player> create(PlayerSetup setup);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // ---- User-interface operations ----
  void setNotifyWindow(platform::MessageSink* window);
  bool open(const std::u16string& path);
  void close();
  bool play();
  void pause();
  void stop();
  bool seek(int32_t ms);
  int32_t position();
  int32_t duration() const;
  // Packed stereo level: low 16 bits left, high 16 bits right, 0xFFFF full.
  void setVolume(uint32_t level);
  void setEqualizer(const EqualizerSettings& settings);
  EqualizerSettings getEqualizer() const { return equalizer_; }
  bool setOutputSettings(const OutputSettings& settings);
  OutputSettings getOutputSettings() const;
  // The file-name patterns of what the sources open, in the order open tries
  // them: plug-ins first, then the built-in kinds. Fixed after create.
  std::vector<std::u16string> filePatterns() const;

  PlayerState state() const { return state_.load(); }
  SourceKind kind() const { return kind_; }
  const StreamInfo& streamInfo() const { return streamInfo_; }
  uint32_t totalSamples() const { return totalSamples_; }

  // ---- For sources: open (UI thread, under controlLock) ----
  void setStreamInfo(const StreamInfo& info, uint32_t totalSamples);
  // A source seek reached targetSample: record it, mark the seek for the
  // decoding thread and drop what is queued. UI thread, under decodeLock.
  void sourceSought(uint32_t targetSample);

  // ---- Run steps, on the decoding thread ----
  bool stopRequested() const { return stopRequested_.load(); }
  bool seekPending() const { return seekPending_.load(); }
  std::recursive_mutex& decodeLock() { return decodeLock_; }
  OutputQueue& output() { return *output_; }
  RunBlock& runBlock() { return runBlock_; }
  // Takes a free block (waiting for the device) when none is held.
  void ensureBlock();
  // Hands the held block on with its filled bytes and forgets it.
  void handOnBlock();
  void queueBlock(OutputBlock* block, uint32_t n);
  // Ends the run: drains (or drops) the output, closes the device, rewinds the
  // source and reports stopped. False when a seek arrived while draining. A
  // second call for a run already finished does nothing.
  bool finishPlayback(bool drain, bool failure);
  // Acts on seekPending; caller holds decodeLock.
  void acknowledgeSeek();
  void applyPreamp(uint8_t* data, uint32_t n, uint32_t bitsPerSample) const;
  // The common decode loop: fill is called under decodeLock with the free part
  // of the block; the block is handed on once fewer than handOnBelow bytes are
  // free. With preamp set, the preamplifier scales what each pass produced.
  // finish, when given, runs after decodeLock is released in every pass whose
  // fill answered More, on what is then free of the block (a conversion of the
  // data the fill read); its bytes count and are scaled like the fill's.
  using FillFn = std::function<FillResult(uint8_t* destination, uint32_t space)>;
  DecodeResult runBlockLoop(uint32_t handOnBelow, bool preamp, const FillFn& fill,
                            const FillFn& finish = {});

 private:
  explicit Player(PlayerSetup& setup);
  void setState(PlayerState state, bool failure);
  bool transition(PlayerState from, PlayerState to);
  void post(uint32_t message, uintptr_t first, intptr_t second);
  void resumeLocked();
  void stopLocked();
  void joinThreadLocked();
  bool startRunLocked();
  bool seekLocked(int32_t ms);
  void threadProcedure();
  bool prepareOutput();
  bool lockControlUnlessStopped();
  void applyPrebufferRule();
  bool startHeldDevice();
  void drainOutput(bool& seekArrived);
  void setThreadPriority(int32_t level);
  void countProduced(bool preamp, uint32_t bitsPerSample, uint32_t n);

  std::unique_ptr<platform::AudioBackend> audio_;
  std::unique_ptr<OutputQueue> output_;
  std::vector<std::unique_ptr<Source>> sources_;  // open order; fixed after create

  // controlLock_ serialises open, close, play, pause, stop, seek, position and
  // the decoding thread's preparation of the output.
  mutable std::recursive_mutex controlLock_;
  // decodeLock_ is held by the decoding thread while it fills one block or acts
  // on seekPending, and by seek while the source moves.
  std::recursive_mutex decodeLock_;

  // Current source: written on the UI thread under controlLock_ while no run is
  // alive; read by the decoding thread of a run.
  SourceKind kind_ = SourceKind::None;
  Source* source_ = nullptr;
  StreamInfo streamInfo_{};
  uint32_t totalSamples_ = 0;

  std::atomic<PlayerState> state_{PlayerState::Stopped};  // UI and decoding threads
  std::atomic<platform::MessageSink*> notifyWindow_{nullptr};
  std::unique_ptr<platform::Thread> decodingThread_;  // UI thread, under controlLock_
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> seekPending_{false};
  std::atomic<bool> prebuffering_{false};
  std::atomic<uint32_t> seekTargetSamples_{0};
  // Set by the decoding thread as its run starts, read by seek: the thread may
  // run below normal while the queue fills because it can be raised again.
  std::atomic<bool> lowerWhileFilling_{false};
  RunBlock runBlock_;         // decoding thread only
  bool runFinished_ = false;  // decoding thread only: finishPlayback has ended this run

  EqualizerSettings equalizer_{};  // UI thread
  Preamp preamp_;
  // UI thread under controlLock_; the decoding thread takes its run's copy in
  // prepareOutput under the same lock.
  OutputSettings outputSettings_{};
  OutputSettings runSettings_{};  // decoding thread
};

// Maps the stored priority level (2 above normal, 3 normal, 4 below normal).
platform::ThreadPriority threadPriorityFor(int32_t level);

}  // namespace qv::engine

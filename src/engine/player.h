#pragma once
// The playback engine: opens a source, runs each playback on a decoding thread
// of its own, feeds the audio device through the OutputQueue, and posts every
// change of its state to one window.
//
// Threads: every public operation is called on the user-interface thread. The
// decoding thread of the current run owns the decoding loop (decoding_thread.cpp):
// sources only fill free space and reach the Player through its DecoderClient.
// The audio device's thread only touches the OutputQueue.
//
// Songs without a gap: the path armed with armNext is opened by the decoding
// thread when the current song's data ends, in a second set of sources, and
// its blocks follow the current song's in the same queue when both have the
// same output format. Until the device plays the first of them, every
// operation and every query is about the song heard; then the Player takes the
// new song as current and posts MsgSongChanged.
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

// Builds the source kinds in the order open tries them (plug-ins, MP3, Ogg
// Vorbis, WAV).
using SourceFactory = std::function<std::vector<std::unique_ptr<Source>>()>;

struct PlayerSetup {
  std::unique_ptr<platform::AudioBackend> audio;
  SourceFactory makeSources;
};

class Player : private DecoderClient {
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
  // The song to follow the current one without a gap (empty: none). Another
  // path than the one armed, while a song already follows in the queue unheard,
  // takes that song out again: the current one plays on where it is heard.
  void armNext(const std::u16string& path);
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
  // The song heard (or the one loaded).
  SourceKind kind() const;
  StreamInfo streamInfo() const;
  uint32_t totalSamples() const;

 private:
  friend struct PlayerTestPeer;  // tests look at the output queue

  // The output block the decoding thread is filling.
  struct RunBlock {
    OutputBlock* block = nullptr;
    int32_t capacity = 0;   // bytes per block, copied from the queue when a run starts
    int32_t spaceLeft = 0;  // bytes still free in block
    uint8_t* freeSpace() const { return block->data + (capacity - spaceLeft); }
    uint32_t filled() const { return static_cast<uint32_t>(capacity - spaceLeft); }
  };

  // A source opened for a song and what it told of itself.
  struct Song : DecoderClient {
    Source* source = nullptr;
    SourceKind kind = SourceKind::None;
    StreamInfo info{};
    uint32_t totalSamples = 0;
    void setStreamInfo(const StreamInfo& i, uint32_t total) override {
      info = i;
      totalSamples = total;
    }
    void sought(uint32_t) override {}  // never sought before it is heard
  };
  // The format the run's output opened with.
  struct RunFormat {
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
  };
  enum class Join { Joined, NotJoined, Interrupted };

  explicit Player(PlayerSetup& setup);
  // DecoderClient, for the current source.
  void setStreamInfo(const StreamInfo& info, uint32_t totalSamples) override;
  void sought(uint32_t targetSample) override;

  void setState(PlayerState state, RunEnd end = RunEnd::DataEnded);
  bool transition(PlayerState from, PlayerState to);
  void post(uint32_t message, uintptr_t first, intptr_t second);
  void resumeLocked();
  void stopLocked();
  void joinThreadLocked();
  bool startRunLocked();
  bool seekLocked(int32_t ms);
  // Caller holds controlLock_. Once the device has played the first block of
  // the song that follows, that song becomes the current one.
  void followJoinLocked();

  // ---- The decoding thread (decoding_thread.cpp) ----
  void threadProcedure();
  bool prepareOutput();
  bool lockControlUnlessStopped();
  // The decoding loop of the current source, until its data ends, a stop is
  // asked for or it fails.
  DecodeResult decodeLoop();
  // At the end of the decoding source's data: opens the armed song and goes on
  // decoding it, when it opens with the run's format.
  Join joinNextSong();
  // Waits (polling) until an earlier join has been heard; false when a stop,
  // a seek or a lost device cuts the wait short.
  bool waitForJoinHeard();
  // Waits (polling, for a while at most) until armNext has named the song
  // after one that has just become current; false as waitForJoinHeard.
  bool waitForArm();
  // Whether the device has reached the pending join, and taking the new song
  // as current when it has.
  void followJoin();
  // A stop, a seek or a lost device: what cuts a wait of the decoding thread short.
  bool waitCutShort() const {
    return stopRequested_.load() || seekPending_.load() || output_->deviceLost();
  }
  // Decoding thread, under decodeLock: the song that was to follow goes.
  void dropNextSong();
  // Takes a free block (waiting for the device) when none is held.
  bool ensureBlock();  // false: the device is lost
  // Hands the held block on with its filled bytes and forgets it.
  void handOnBlock();
  void queueBlock(OutputBlock* block, uint32_t n);
  void applyPrebufferRule();
  bool startHeldDevice();
  // Caller holds decodeLock_.
  void acknowledgeSeek();
  // Scales (when asked) and counts the n bytes a pass produced at the free space.
  void countProduced(bool preamp, uint32_t bitsPerSample, uint32_t n);
  // Plays out what is queued; false when a seek arrived meanwhile.
  bool drainOutput();
  // Closes the output, rewinds the source and reports stopped with why. After
  // a drain, false when a seek arrived before the end was final.
  bool endRun(RunEnd end, bool afterDrain);

  std::unique_ptr<platform::AudioBackend> audio_;
  std::unique_ptr<OutputQueue> output_;
  // Two sets of sources in open order, fixed after create: the current song's
  // and the one the next song opens in. The second holds the kinds that can
  // have a second file open (Source::makeSibling).
  std::vector<std::unique_ptr<Source>> sources_[2];

  // controlLock_ serialises open, close, play, pause, stop, seek, position and
  // the decoding thread's preparation of the output.
  mutable std::recursive_mutex controlLock_;
  // decodeLock_ is held by the decoding thread while it fills one block or acts
  // on seekPending, and by seek while the source moves.
  std::recursive_mutex decodeLock_;

  // The current source (the song heard) and its set: written on the UI thread
  // under controlLock_ while no run is alive, and when a joined song is heard
  // (followJoinLocked, either thread) under controlLock_ and decodeLock_. The
  // UI thread reads them under controlLock_; the decoding thread under either.
  SourceKind kind_ = SourceKind::None;
  Source* source_ = nullptr;
  StreamInfo streamInfo_{};
  uint32_t totalSamples_ = 0;
  size_t currentSet_ = 0;
  // The path armNext gave (the song after the current one), and whether the
  // current song changed since, so that the one after it has not been named
  // yet: UI thread and decoding thread, under controlLock_.
  std::u16string armedPath_;
  bool armAwaited_ = false;
  // The song opened to follow the current one, and the frame count (since the
  // device's open or reset) where its first block starts: set by the decoding
  // thread under both locks, read and cleared under decodeLock_ (the switch
  // reads joinFrame_ first under controlLock_).
  Song next_;
  uint32_t joinFrame_ = 0;
  std::atomic<bool> joinPending_{false};
  // Device frames before the current song's first frame (a joined song starts
  // mid-stream); with seekTargetSamples_ it gives the position.
  std::atomic<uint32_t> songStartFrame_{0};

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
  RunBlock runBlock_;           // decoding thread only
  Source* decoding_ = nullptr;  // decoding thread only: the source being decoded
  RunFormat runFormat_;         // decoding thread only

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

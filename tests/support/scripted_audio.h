#pragma once
// An audio backend the test drives by hand: written blocks stay queued until
// the test plays them, so prebuffer and drain decisions can be observed exactly.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_device.h"

namespace qv::test {

struct ScriptedAudioState {
  std::mutex mutex;  // guards every field below
  std::condition_variable callbackDone;
  int callbacksInFlight = 0;  // like a real device, reset and close wait for these
  std::deque<platform::AudioBlock*> queued;
  platform::BlockDoneCallback callback;
  platform::PcmFormat format{};
  bool open = false;
  bool paused = false;
  uint32_t position = 0;
  uint32_t framesWritten = 0;  // since open or reset
  int opens = 0;
  int busyOpens = 0;
  bool noDevice = false;
  uint32_t volume = 0;
  // Frames written at the moment of each restart.
  std::vector<uint32_t> restartsAtFrames;
  std::vector<uint8_t> played;  // bytes of every played block, in order
  // Called by the device's position query on the caller's thread, before it
  // answers and without the mutex held; may be empty.
  std::function<void()> onPosition;
  // Called by restart on the caller's thread, before the device runs and
  // without the mutex held; may be empty.
  std::function<void()> onRestart;
};

class ScriptedAudio {
 public:
  ScriptedAudio();
  std::unique_ptr<platform::AudioBackend> backend();
  // Plays the whole frames of the oldest queued block if the device runs;
  // false when nothing played.
  bool playOne();
  size_t queuedCount();
  bool paused();
  std::vector<uint8_t> played();
  std::vector<uint32_t> restarts();
  std::shared_ptr<ScriptedAudioState> state;
};

}  // namespace qv::test

#pragma once
// Plays files with a real Player on the offline device and keeps every byte
// that reached the device. A run that does not end in time fails the test.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"

namespace qv::test {

// How long a run may take before the test fails: far beyond any fixture's
// real-time length, so only a run that never ends reaches it.
inline constexpr int kRunTimeoutMs = 30000;

// A Player on the offline device that stays alive across runs.
class OfflinePlayer {
 public:
  // The factory defaults to the player's standard source kinds; a rate of 0
  // plays as fast as the player writes.
  explicit OfflinePlayer(const engine::SourceFactory& sources, uint32_t framesPerSecond = 0);
  engine::Player& operator*() { return *player_; }
  engine::Player* operator->() { return player_.get(); }

  // Waits for the state to be announced and takes the messages; *failure gets
  // its failure flag. A time-out fails the test and returns false.
  bool waitForState(engine::PlayerState state, bool* failure = nullptr,
                    int timeoutMs = kRunTimeoutMs);
  // Forgets the messages so far (a wait then sees only what comes after).
  void dropMessages() { messages_.take(); }
  // What reached the device since the last call.
  std::vector<uint8_t> takePcm();
  // The format of the last PCM that reached the device.
  platform::PcmFormat deviceFormat();
  // Ends the player, so nothing more reaches the device.
  void close() { player_.reset(); }

 private:
  platform::MessageQueue messages_;
  std::mutex mutex_;  // guards pcm_ and format_; the sink runs on the device's thread
  std::vector<uint8_t> pcm_;
  platform::PcmFormat format_{};
  std::unique_ptr<engine::Player> player_;
};

struct OfflineRun {
  bool opened = false;
  bool failed = false;  // the run ended with the failure flag, or play refused
  bool ended = false;   // the run was announced as stopped in time
  engine::SourceKind kind = engine::SourceKind::None;
  engine::StreamInfo info{};
  uint32_t totalSamples = 0;
  std::vector<bool> seeksAccepted;  // OfflineRunOptions::seeksBeforePlay, one by one
  int32_t positionBeforePlay = -1;
  platform::PcmFormat deviceFormat{};  // of the device that played, when anything played
  std::vector<uint8_t> pcm;
};

struct OfflineRunOptions {
  std::optional<engine::EqualizerSettings> equalizer;
  std::optional<int32_t> seekMs;
  std::vector<int32_t> seeksBeforePlay;  // on the stopped player, before seekMs
};

// The factory defaults to the player's standard source kinds.
OfflineRun runOffline(const std::string& path, const engine::SourceFactory& sources,
                      const OfflineRunOptions& options = {});

std::vector<int16_t> samples16(const std::vector<uint8_t>& bytes);

}  // namespace qv::test

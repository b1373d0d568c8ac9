#pragma once
// Plays a file with a real Player on the offline device and keeps every byte
// that reached the device.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"

namespace qv::test {

struct OfflineRun {
  bool opened = false;
  bool failed = false;  // the run ended with the failure flag
  engine::SourceKind kind = engine::SourceKind::None;
  engine::StreamInfo info{};
  uint32_t totalSamples = 0;
  platform::PcmFormat deviceFormat{};  // of the device that played, when anything played
  std::vector<uint8_t> pcm;
};

struct OfflineRunOptions {
  std::optional<engine::EqualizerSettings> equalizer;
  std::optional<int32_t> seekMs;
};

// The factory defaults to the player's standard source kinds.
OfflineRun runOffline(const std::string& path, const engine::SourceFactory& sources,
                      const OfflineRunOptions& options = {});

std::vector<int16_t> samples16(const std::vector<uint8_t>& bytes);

}  // namespace qv::test

/*
 * Runs a real Player over the offline audio backend, whose sink appends every PCM byte it receives
 * to pcm_ under mutex_, while the Player posts its state changes to messages_. runOffline opens
 * the file, records what the player reports, applies the seeks, plays, and waits for the stopped
 * state. It then closes the player before taking the PCM and the device format, so the bytes
 * handed back are those gathered while the run lasted.
 */
#include "support/offline_run.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/audio/audio_device.h"
#include "util/utf.h"

namespace qv::test {

OfflinePlayer::OfflinePlayer(const engine::SourceFactory& sources, uint32_t framesPerSecond) {
  platform::OfflineAudioOptions audio;
  audio.framesPerSecond = framesPerSecond;
  // The lock pairs with takePcm and deviceFormat, which read these fields from the test's thread;
  // format_ keeps the format of the latest block.
  audio.sink = [this](const platform::PcmFormat& format, const uint8_t* data, uint32_t size) {
    std::lock_guard lock(mutex_);
    format_ = format;
    pcm_.insert(pcm_.end(), data, data + size);
  };
  player_ = engine::Player::create({platform::makeOfflineAudioBackend(audio), sources});
  player_->setNotifyWindow(&messages_);
}

bool OfflinePlayer::waitForState(engine::PlayerState state, bool* failure, int timeoutMs) {
  auto match = [state](const platform::PostedMessage& m) {
    return m.message == engine::MsgStateChanged && m.first == static_cast<uintptr_t>(state);
  };
  // A timeout is reported to gtest as a failure, but the caller still gets false and carries on.
  if (!messages_.waitFor(match, timeoutMs)) {
    ADD_FAILURE() << "the player did not reach state " << static_cast<int>(state) << " within "
                  << timeoutMs << " ms";
    return false;
  }
  // take drains every posted message; when several match, the last stopped message decides the
  // failure flag from its second word.
  for (const auto& m : messages_.take())
    if (match(m) && failure) *failure = m.second == static_cast<intptr_t>(engine::RunEnd::Failed);
  return true;
}

std::vector<uint8_t> OfflinePlayer::takePcm() {
  std::lock_guard lock(mutex_);
  // exchange leaves pcm_ empty, so a later call returns only bytes that arrived since.
  return std::exchange(pcm_, {});
}

platform::PcmFormat OfflinePlayer::deviceFormat() {
  std::lock_guard lock(mutex_);
  return format_;
}

OfflineRun runOffline(const std::string& path, const engine::SourceFactory& sources,
                      const OfflineRunOptions& options) {
  OfflineRun run;
  OfflinePlayer player(sources);
  if (options.equalizer) player->setEqualizer(*options.equalizer);
  run.opened = player->open(util::fromUtf8(path));
  // A file that does not open leaves every other field of the run at its default.
  if (!run.opened) return run;
  run.kind = player->kind();
  run.info = player->streamInfo();
  run.totalSamples = player->totalSamples();
  for (int32_t ms : options.seeksBeforePlay) run.seeksAccepted.push_back(player->seek(ms));
  if (options.seekMs) player->seek(*options.seekMs);
  run.positionBeforePlay = player->position();
  // A refused play is counted as a failed run without waiting for any state.
  if (!player->play()) {
    run.failed = true;
    return run;
  }
  run.ended = player.waitForState(engine::PlayerState::Stopped, &run.failed);
  // The player is closed before its PCM and format are read.
  player.close();
  run.pcm = player.takePcm();
  run.deviceFormat = player.deviceFormat();
  return run;
}

// Pairs little-endian bytes into signed samples; an odd last byte is dropped. For example {0x34,
// 0x12} gives 4660 and {0x00, 0x80} gives -32768.
std::vector<int16_t> samples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return samples;
}

}  // namespace qv::test

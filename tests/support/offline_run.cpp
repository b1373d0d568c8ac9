#include "support/offline_run.h"

#include <mutex>

#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "util/utf.h"

namespace qv::test {

OfflineRun runOffline(const std::string& path, const engine::SourceFactory& sources,
                      const OfflineRunOptions& options) {
  OfflineRun run;
  std::mutex pcmMutex;  // the sink runs on the device's thread
  platform::OfflineAudioOptions audio;
  audio.sink = [&](const platform::PcmFormat& format, const uint8_t* data, uint32_t size) {
    std::lock_guard lock(pcmMutex);
    run.deviceFormat = format;
    run.pcm.insert(run.pcm.end(), data, data + size);
  };
  platform::MessageQueue messages;
  {
    auto player = engine::Player::create({platform::makeOfflineAudioBackend(audio), sources});
    player->setNotifyWindow(&messages);
    if (options.equalizer) player->setEqualizer(*options.equalizer);
    run.opened = player->open(util::fromUtf8(path));
    if (!run.opened) return run;
    run.kind = player->kind();
    run.info = player->streamInfo();
    run.totalSamples = player->totalSamples();
    if (options.seekMs) player->seek(*options.seekMs);
    if (!player->play()) {
      run.failed = true;
      return run;
    }
    auto stopped = [](const platform::PostedMessage& m) {
      return m.message == engine::MsgStateChanged && m.first == 0;
    };
    messages.waitFor(stopped, 30000);
    for (const auto& m : messages.take())
      if (stopped(m)) run.failed = m.second != 0;
  }
  return run;
}

std::vector<int16_t> samples16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return samples;
}

}  // namespace qv::test

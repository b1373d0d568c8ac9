/*
 * Runs each input through one long-lived Player whose offline audio backend hands every PCM block
 * to a callback on the device's thread. That callback and play share the Sink, guarded by its
 * mutex. play clears the Sink, opens the file, may seek, plays until a state-change message with
 * first == 0 arrives, closes, then reads the byte count and whether any block split a sample
 * frame.
 */
#include "fuzz_play.h"

#include <mutex>

#include "fuzz_input.h"
#include "util/utf.h"

namespace qv::fuzz {

// What the device's thread reports, read once the run has stopped.
struct FuzzPlayer::Sink {
  std::mutex mutex;
  uint64_t bytes = 0;
  bool partial = false;
};

FuzzPlayer::FuzzPlayer(engine::SourceFactory sources) : sink_(std::make_shared<Sink>()) {
  platform::OfflineAudioOptions audio;
  audio.sink = [sink = sink_](const platform::PcmFormat& format, const uint8_t*, uint32_t size) {
    std::lock_guard lock(sink->mutex);
    sink->bytes += size;
    // A zero blockAlign counts as partial. For example, blockAlign 4 with a size of 6 leaves 2
    // bytes over and sets the flag.
    if (format.blockAlign == 0 || size % format.blockAlign != 0) sink->partial = true;
  };
  player_ = engine::Player::create({platform::makeOfflineAudioBackend(audio), std::move(sources)});
  if (!player_) fail("no Player");
  player_->setNotifyWindow(&messages_);
}

Played FuzzPlayer::play(const std::string& path, bool seekToMiddle) {
  Played played;
  {
    std::lock_guard lock(sink_->mutex);
    sink_->bytes = 0;
    sink_->partial = false;
  }
  // Drains messages left from the previous input, so the wait below sees only this play's stop.
  messages_.take();
  played.opened = player_->open(util::fromUtf8(path));
  if (played.opened) {
    played.info = player_->streamInfo();
    played.totalSamples = player_->totalSamples();
    if (seekToMiddle && player_->duration() > 1) player_->seek(player_->duration() / 2);
    if (player_->play()) {
      auto stopped = [](const platform::PostedMessage& m) {
        return m.message == engine::MsgStateChanged && m.first == 0;
      };
      if (!messages_.waitFor(stopped, 20000)) fail("a play did not end");
    }
  }
  player_->close();
  std::lock_guard lock(sink_->mutex);
  played.pcmBytes = sink_->bytes;
  played.partialFrames = sink_->partial;
  return played;
}

}  // namespace qv::fuzz

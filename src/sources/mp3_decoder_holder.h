#pragma once
// The Player's MP3 decoder slot: at most one decoder plus the equalizer settings it is built
// with, so equalizer changes made while nothing plays reach the next decoder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/player_types.h"
#include "sources/mp3_decode_result.h"

namespace qv::sources {

class Mp3Decoder;

// Threads: create, reset, destroy and decode come from the decoding thread; setEqualizer and
// getEqualizer from the window thread. mutex_ is the innermost lock of the engine.
class Mp3DecoderHolder {
 public:
  Mp3DecoderHolder();  // no decoder, default equalizer settings
  ~Mp3DecoderHolder();
  Mp3DecoderHolder(const Mp3DecoderHolder&) = delete;
  Mp3DecoderHolder& operator=(const Mp3DecoderHolder&) = delete;

  // Replaces any decoder by a new one with gains from the held settings. False when memory is
  // short; the holder then has no decoder.
  bool create();
  void destroy();
  // A fresh decoder with the same settings: libmad state and pending output are discarded.
  // Nothing happens without a decoder.
  void reset();
  void setEqualizer(const engine::EqualizerSettings& settings);
  engine::EqualizerSettings getEqualizer() const;
  bool hasDecoder() const;

  // Mp3Decoder::decode under the lock. Without a decoder (create failed) the result is
  // FatalError with nothing consumed or produced: a FrameDone that makes no progress would have
  // the caller call again at once for ever, while a fatal error has it reset (a no-op here) and
  // skip input, so playback runs through the file silently and ends.
  Mp3DecodeResult decode(const uint8_t* input, size_t inputLength, uint8_t* output,
                         size_t outputCapacity, size_t& produced, size_t& consumed,
                         int bitsPerSample, bool halfRate, unsigned outputChannels = 0);

 private:
  void createLocked();

  mutable std::mutex mutex_;  // guards decoder_ and settings_ for every operation
  std::unique_ptr<Mp3Decoder> decoder_;
  engine::EqualizerSettings settings_;
};

}  // namespace qv::sources

/*
 * Keeps at most one MP3 decoder together with the equalizer settings, all under one mutex, so
 * every new or reset decoder starts with the latest gains and decoding never races destruction.
 */
#include "sources/mp3_decoder_holder.h"

#include "sources/mp3_decoder.h"

namespace qv::sources {

Mp3DecoderHolder::Mp3DecoderHolder() = default;
Mp3DecoderHolder::~Mp3DecoderHolder() = default;

void Mp3DecoderHolder::createLocked() {
  decoder_.reset();  // free the old state before asking for the new
  decoder_ = Mp3Decoder::create();
  // Settings changed while no decoder existed still reach the new one here.
  if (decoder_) decoder_->computeSubbandGains(settings_);
}

bool Mp3DecoderHolder::create() {
  std::lock_guard lock(mutex_);
  createLocked();
  return decoder_ != nullptr;
}

void Mp3DecoderHolder::destroy() {
  std::lock_guard lock(mutex_);
  decoder_.reset();
}

void Mp3DecoderHolder::reset() {
  std::lock_guard lock(mutex_);
  // Without a decoder nothing happens, so a failed create stays failed until create is called
  // again.
  if (decoder_) createLocked();
}

void Mp3DecoderHolder::setEqualizer(const engine::EqualizerSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
  if (decoder_) decoder_->computeSubbandGains(settings_);
}

engine::EqualizerSettings Mp3DecoderHolder::getEqualizer() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

bool Mp3DecoderHolder::hasDecoder() const {
  std::lock_guard lock(mutex_);
  return decoder_ != nullptr;
}

Mp3DecodeResult Mp3DecoderHolder::decode(const uint8_t* input, size_t inputLength, uint8_t* output,
                                         size_t outputCapacity, size_t& produced, size_t& consumed,
                                         int bitsPerSample, bool halfRate,
                                         unsigned outputChannels) {
  // Zeroed before locking so both outputs are defined on every return, the no-decoder case
  // included.
  produced = 0;
  consumed = 0;
  std::lock_guard lock(mutex_);
  if (!decoder_) return Mp3DecodeResult::FatalError;
  return decoder_->decode(input, inputLength, output, outputCapacity, produced, consumed,
                          bitsPerSample, halfRate, outputChannels);
}

}  // namespace qv::sources

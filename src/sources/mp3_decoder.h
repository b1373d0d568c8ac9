#pragma once
// MPEG audio frames to interleaved little-endian PCM over libmad, one frame per call, with a
// 32-subband equalizer applied between frame decoding and synthesis.

#include <mad.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/player_types.h"
#include "sources/mp3_decode_result.h"

namespace qv::sources {

inline constexpr int32_t kSubbandCount = 32;
inline constexpr int32_t kUnityGain = 0x10000000;  // 1.0 in libmad's 28-fraction-bit format

// Equalizer band (1 = lowest, the first `band` value) that scales each subband.
inline constexpr std::array<uint8_t, kSubbandCount> kSubbandToBand{
    1, 2, 3, 4, 5,  6,  7,  7,  8,  8,  8,  8,  9,  9,  9,  9,
    9, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

// Slider position 0..63 to decibels: +20 at the top, -20 at the bottom, exactly 0 at 31.
double positionToDecibels(int32_t position);

// Decibels to a fixed-point gain, capped at +18 dB so the equalizer's product fits 32 bits.
int32_t gainFromDecibels(double decibels);

// Rounds, clips and packs `count` fixed-point samples per channel into interleaved
// little-endian output: 8 (unsigned), 16, 24 or 32 bits. `right` is null for one channel.
// Writes count * channels * bitsPerSample / 8 bytes.
void convertSamples(const mad_fixed_t* left, const mad_fixed_t* right, size_t count,
                    int bitsPerSample, uint8_t* output);

// One decoder per playback run. Not copyable: libmad keeps pointers into its own state.
// decode, reset and destruction belong to the decoding thread; computeSubbandGains may come
// from another thread (the gains and the switch are atomic words), but never while the object
// is being destroyed - Mp3DecoderHolder's lock guarantees that.
class Mp3Decoder {
 public:
  // nullptr when memory is short.
  static std::unique_ptr<Mp3Decoder> create();
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Decodes one frame from `input` (which must start at a frame header) into `output`, or first
  // delivers samples carried over from the last call. produced: bytes written; consumed: bytes
  // of input up to the end of the decoded frame (0 unless a frame was decoded). Both are valid
  // for every result. bitsPerSample 8, 16, 24 or 32 (any other value is a FatalError);
  // halfRate synthesizes at half the sample rate. outputChannels 1 or 2 fits every frame to
  // that many channels (a single channel doubled, two averaged), so that a stream whose frames
  // switch modes keeps one output format; 0 writes each frame's own.
  Mp3DecodeResult decode(const uint8_t* input, size_t inputLength, uint8_t* output,
                         size_t outputCapacity, size_t& produced, size_t& consumed,
                         int bitsPerSample, bool halfRate, unsigned outputChannels = 0);

  // Turns equalizer positions into the 32 subband gains and takes over the on/off switch.
  // Computed even when switched off, so switching on needs no recomputation.
  void computeSubbandGains(const engine::EqualizerSettings& settings);

  int32_t gain(int32_t subband) const { return gains_[subband].load(std::memory_order_relaxed); }
  bool equalizerOn() const { return equalizerOn_.load(std::memory_order_relaxed); }
  // Samples per channel of the last synthesized block not yet delivered.
  uint32_t pendingSamples() const { return pendingSamples_; }

 private:
  Mp3Decoder();
  void applyEqualizer();
  void fitChannels(unsigned channels);
  // Writes up to `space` bytes of the current PCM block from its sample `first` on; returns the
  // samples per channel written.
  size_t deliver(size_t first, size_t available, uint8_t* output, size_t space, int bits);

  mad_stream stream_{};
  mad_frame frame_{};
  mad_synth synth_{};
  // Written by computeSubbandGains (any thread), read by decode (decoding thread); one whole
  // word each, relaxed: a frame may see a mix of old and new gains, the next sees all new ones.
  std::atomic<bool> equalizerOn_{false};
  std::array<std::atomic<int32_t>, kSubbandCount> gains_;
  uint32_t pendingSamples_ = 0;  // decoding thread only
};

}  // namespace qv::sources

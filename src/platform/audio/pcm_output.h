#pragma once
// Sample conversion on the way to the sound card: 8-bit unsigned and 16-bit
// signed pass as they are, wider samples are cut to 16-bit, and the packed
// stereo level scales every sample.

#include <cstdint>

#include "platform/audio/audio_device.h"

namespace qv::platform {

inline constexpr uint32_t kFullVolume = 0xFFFFFFFF;

// True for the integer PCM widths the output takes: 8, 16, 24 and 32 bits.
bool isPlayableWidth(uint16_t bitsPerSample);

// Bytes of one output sample for a source width: 1 for 8-bit, otherwise 2.
uint16_t outputBytesPerSample(uint16_t bitsPerSample);

// The byte an output sample of silence is made of.
uint8_t outputSilence(uint16_t bitsPerSample);

// Converts frames of the format's interleaved little-endian samples into the
// output width at out. level: low 16 bits scale even channels (left, or the
// only one), high 16 bits odd channels; 0xFFFF leaves a channel unchanged.
// The format must have a playable width and blockAlign = channels * bytes.
void convertFrames(const PcmFormat& format, const uint8_t* in, uint32_t frames, uint32_t level,
                   uint8_t* out);

}  // namespace qv::platform

/*
 * Converts interleaved little-endian integer PCM to the 8- or 16-bit samples the output plays:
 * convertFrames takes each channel's gain from its half of the packed level, reads the sample or
 * its top 16 bits, and writes it scaled.
 */
#include "platform/audio/pcm_output.h"

#include <cstring>

namespace qv::platform {

namespace {

constexpr uint32_t kFullChannel = 0xFFFF;

int32_t scale(int32_t sample, uint32_t gain) {
  if (gain == kFullChannel) return sample;
  // Truncates toward zero: sample 1000 at gain 0x8000 gives 500; the result is never larger than
  // the sample, so it stays in 16-bit range.
  return static_cast<int32_t>(int64_t{sample} * gain / kFullChannel);
}

uint32_t gainFor(uint32_t level, uint32_t channel) {
  return channel % 2 == 0 ? (level & 0xFFFF) : (level >> 16);
}

// The top 16 bits of a little-endian signed sample of width bytes (2 to 4).
int16_t readTop16(const uint8_t* sample, uint32_t width) {
  // A 24-bit sample loses its low byte, a 32-bit one its low two.
  return static_cast<int16_t>(sample[width - 2] | (sample[width - 1] << 8));
}

void writeLe16(uint8_t* out, int32_t value) {
  auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
  out[0] = static_cast<uint8_t>(bits & 0xFF);
  out[1] = static_cast<uint8_t>(bits >> 8);
}

}  // namespace

bool isPlayableWidth(uint16_t bitsPerSample) {
  return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
}

uint16_t outputBytesPerSample(uint16_t bitsPerSample) {
  return bitsPerSample == 8 ? 1 : 2;
}

uint8_t outputSilence(uint16_t bitsPerSample) {
  return bitsPerSample == 8 ? 0x80 : 0;
}

void convertFrames(const PcmFormat& format, const uint8_t* in, uint32_t frames, uint32_t level,
                   uint8_t* out) {
  const uint32_t channels = format.channels;
  const uint32_t width = format.bitsPerSample / 8;
  // At full level, 8- and 16-bit samples come out byte for byte.
  if (level == kFullVolume && width <= 2) {
    std::memcpy(out, in, size_t{frames} * channels * width);
    return;
  }
  for (uint32_t frame = 0; frame < frames; ++frame) {
    for (uint32_t channel = 0; channel < channels; ++channel) {
      const uint32_t gain = gainFor(level, channel);
      // 8-bit is centred on 128: 0x00 at gain 0x8000 becomes 64.
      if (width == 1) {
        *out++ = static_cast<uint8_t>(scale(int32_t{*in} - 128, gain) + 128);
      } else {
        writeLe16(out, scale(readTop16(in, width), gain));
        out += 2;
      }
      in += width;
    }
  }
}

}  // namespace qv::platform

#include "platform/audio/audio_device.h"

namespace qv::platform {

PcmFormat makePcmFormat(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample) {
  PcmFormat format;
  format.channels = channels;
  format.sampleRate = sampleRate;
  format.bitsPerSample = bitsPerSample;
  // Whole bytes of the product, as the stored layout defines them; 64-bit so
  // large rates cannot wrap before the division.
  format.blockAlign = static_cast<uint16_t>(uint32_t{channels} * bitsPerSample / 8);
  format.avgBytesPerSec =
      static_cast<uint32_t>(uint64_t{channels} * sampleRate * bitsPerSample / 8);
  return format;
}

}  // namespace qv::platform

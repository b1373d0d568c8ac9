#pragma once
// The preamplifier's gain worked out sample by sample, apart from the engine's
// code, for tests that check what reached the device: each sample times gain
// / 256, rounded down, held inside its width's range. 8-bit samples are
// unsigned around 128; wider ones signed little-endian.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv::test {

inline void referenceGain(std::vector<uint8_t>& pcm, uint32_t bits, int32_t gain) {
  const uint32_t width = bits / 8;
  const int64_t highest = (int64_t{1} << (bits - 1)) - 1;
  for (size_t i = 0; i + width <= pcm.size(); i += width) {
    int64_t sample = 0;
    if (width == 1) {
      sample = int64_t{pcm[i]} - 128;
    } else {
      for (uint32_t b = 0; b < width; ++b) sample |= int64_t{pcm[i + b]} << (8 * b);
      if (sample > highest) sample -= int64_t{1} << bits;
    }
    int64_t product = sample * gain;
    int64_t v = product >= 0 ? product / 256 : -((-product + 255) / 256);
    v = std::clamp(v, -highest - 1, highest);
    if (width == 1) {
      pcm[i] = static_cast<uint8_t>(v + 128);
      continue;
    }
    for (uint32_t b = 0; b < width; ++b) pcm[i + b] = static_cast<uint8_t>((v >> (8 * b)) & 0xFF);
  }
}

}  // namespace qv::test

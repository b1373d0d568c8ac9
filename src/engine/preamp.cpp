#include "engine/preamp.h"

#include <algorithm>
#include <cmath>

namespace qv::engine {

// Positions outside the slider (a damaged settings file) count as its ends, so
// the gain stays within +-20 dB and a sample times the gain fits in 32 bits.
int32_t preampGainFromPosition(int32_t position) {
  position = std::clamp(position, 0, 63);
  double db = (position - 31) * (-20.0 / 31.0);
  return static_cast<int32_t>(256.0 * std::pow(10.0, db * 0.05));
}

namespace {

// Signed little-endian samples of 3 or 4 bytes, scaled like 16-bit ones and
// held inside their own range.
void scaleWide(uint8_t* data, uint32_t n, uint32_t width, int32_t gain) {
  const int64_t highest = (int64_t{1} << (8 * width - 1)) - 1;
  for (uint32_t i = 0; i + width <= n; i += width) {
    uint32_t bits = 0;
    for (uint32_t b = 0; b < width; ++b) bits |= uint32_t{data[i + b]} << (8 * b);
    // Up to the top byte, then an arithmetic shift spreads the sign.
    auto sample = static_cast<int32_t>(bits << (32 - 8 * width)) >> (32 - 8 * width);
    int64_t v = std::clamp((int64_t{sample} * gain) >> 8, -highest - 1, highest);
    for (uint32_t b = 0; b < width; ++b)
      data[i + b] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b));
  }
}

}  // namespace

void scalePcm(uint8_t* data, uint32_t n, uint32_t bitsPerSample, int32_t gain) {
  if (bitsPerSample == 24 || bitsPerSample == 32) {
    scaleWide(data, n, bitsPerSample / 8, gain);
  } else if (bitsPerSample == 16) {
    for (uint32_t i = 0; i + 1 < n; i += 2) {
      auto s = static_cast<int16_t>(data[i] | (data[i + 1] << 8));
      int32_t v = std::clamp((int32_t{s} * gain) >> 8, -32768, 32767);
      data[i] = static_cast<uint8_t>(v & 0xFF);
      data[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
  } else if (bitsPerSample == 8) {
    for (uint32_t i = 0; i < n; ++i) {
      int32_t v = (((int32_t{data[i]} - 128) * gain) >> 8) + 128;
      data[i] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

void Preamp::set(int32_t enabled, int32_t position) {
  on_.store(enabled, std::memory_order_relaxed);
  position_.store(position, std::memory_order_relaxed);
  gain_.store(preampGainFromPosition(position), std::memory_order_relaxed);
}

void Preamp::apply(uint8_t* data, uint32_t n, uint32_t bitsPerSample) const {
  int32_t gain = gain_.load(std::memory_order_relaxed);
  if (on_.load(std::memory_order_relaxed) == 0 || gain == kUnityPreampGain) return;
  scalePcm(data, n, bitsPerSample, gain);
}

}  // namespace qv::engine

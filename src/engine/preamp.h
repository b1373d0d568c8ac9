#pragma once
// The software preamplifier: the equalizer's preamp as a plain gain on the PCM
// of every source that does not shape its own sound.

#include <atomic>
#include <cstdint>

namespace qv::engine {

inline constexpr int32_t kUnityPreampGain = 256;  // 8.8 fixed point

// 256 * 10^((p - 31) * (-20/31) * 0.05), truncated: +20 dB at 0, 0 dB at 31.
int32_t preampGainFromPosition(int32_t position);

// Scales n bytes of 16-, 24- or 32-bit signed little-endian or 8-bit unsigned
// PCM in place, saturating at the width's range. Other widths are left as they
// are, and so are the bytes of a sample cut short at the end.
void scalePcm(uint8_t* data, uint32_t n, uint32_t bitsPerSample, int32_t gain);

// The Player's preamp state: written by setEqualizer on the UI thread, read by
// the decoding thread once per applyPreamp. Each word is atomic on its own, so a
// block sees either the old or the new gain, never a torn one.
class Preamp {
 public:
  void set(int32_t enabled, int32_t position);
  void apply(uint8_t* data, uint32_t n, uint32_t bitsPerSample) const;
  int32_t gain() const { return gain_.load(std::memory_order_relaxed); }
  bool on() const { return on_.load(std::memory_order_relaxed) != 0; }

 private:
  std::atomic<int32_t> on_{0};
  std::atomic<int32_t> position_{31};
  std::atomic<int32_t> gain_{kUnityPreampGain};
};

}  // namespace qv::engine

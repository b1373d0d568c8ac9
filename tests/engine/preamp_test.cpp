/*
 * Checks the preamplifier: the gain a position gives, the in-place scaling of 8- to 32-bit
 * little-endian PCM with saturation and downward rounding, and a Preamp that leaves samples alone
 * when off or at the neutral position. Gains are in 256ths, so 256 leaves a sample unchanged and
 * 2560 multiplies it by ten.
 */
#include "engine/preamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::engine {
namespace {

TEST(Preamp, GainFollowsThePosition) {
  // Position 31 gives 256, unity, and 0 gives 2560, ten times; -1000 and INT32_MAX come out as
  // positions 0 and 63 do.
  const std::pair<int32_t, int32_t> cases[] = {{0, 2560},     {10, 1218},     {20, 579}, {31, 256},
                                               {40, 131},     {50, 62},       {62, 25},  {63, 23},
                                               {-1000, 2560}, {INT32_MAX, 23}};
  for (auto [position, gain] : cases) EXPECT_EQ(preampGainFromPosition(position), gain) << position;
}

std::vector<int16_t> scaled16(std::vector<int16_t> samples, int32_t gain) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  scalePcm(bytes.data(), static_cast<uint32_t>(bytes.size()), 16, gain);
  std::vector<int16_t> out;
  for (size_t i = 0; i < bytes.size(); i += 2)
    out.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return out;
}

TEST(Preamp, SixteenBitSaturatesAndRoundsDown) {
  // x10 takes 20000 to 200000, which saturates at 32767. Below, 10000 x 25/256 = 976.56 gives 976,
  // and -1 x 255/256 = -0.996 gives -1: rounding is down, not toward zero.
  EXPECT_EQ(scaled16({20000, -20000, 1000}, 2560), (std::vector<int16_t>{32767, -32768, 10000}));
  EXPECT_EQ(scaled16({10000}, 25), (std::vector<int16_t>{976}));
  EXPECT_EQ(scaled16({-1}, 255), (std::vector<int16_t>{-1}));
}

// Little-endian samples of 3 or 4 bytes, in and out of scalePcm.
std::vector<int32_t> scaledWide(const std::vector<int32_t>& samples, uint32_t bits, int32_t gain) {
  const uint32_t width = bits / 8;
  std::vector<uint8_t> bytes;
  for (int32_t s : samples)
    for (uint32_t b = 0; b < width; ++b)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(s) >> (8 * b)));
  scalePcm(bytes.data(), static_cast<uint32_t>(bytes.size()), bits, gain);
  std::vector<int32_t> out;
  for (size_t i = 0; i + width <= bytes.size(); i += width) {
    uint32_t v = 0;
    for (uint32_t b = 0; b < width; ++b) v |= uint32_t{bytes[i + b]} << (8 * b);
    if (width == 3 && (v & 0x800000)) v |= 0xFF000000;  // sign of a 24-bit sample
    out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

TEST(Preamp, WideSamplesSaturateAtTheirOwnRange) {
  struct Case {
    uint32_t bits;
    int32_t gain;
    std::vector<int32_t> in, out;
  };
  // 5000000 x 10 stops at the 24-bit limit 8388607, and -1000000 x 25/256 = -97656.25 rounds down
  // to -97657; INT32_MAX x 25/256 = 209715199.99 gives 209715199.
  const Case cases[] = {
      {24, 2560, {5000000, -5000000, 100000, -1}, {8388607, -8388608, 1000000, -10}},
      {24, 25, {1000000, -1000000, -1, 8388607}, {97656, -97657, -1, 819199}},
      {24, 255, {-1, 1}, {-1, 0}},
      {32,
       2560,
       {1000000000, -1000000000, 100000, INT32_MIN},
       {INT32_MAX, INT32_MIN, 1000000, INT32_MIN}},
      {32, 25, {1000000000, -1000000000, INT32_MAX}, {97656250, -97656250, 209715199}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, gain " << c.gain);
    EXPECT_EQ(scaledWide(c.in, c.bits, c.gain), c.out);
  }
  // Exactly the bytes given: a 24-bit sample cut short is left alone.
  std::vector<uint8_t> cut{0x00, 0x00, 0x10, 0x00, 0x10};
  // Gain 512 doubles the one whole sample, 0x100000 to 0x200000; the two trailing bytes make no
  // sample and stay as they were.
  scalePcm(cut.data(), 5, 24, 512);
  EXPECT_EQ(cut, (std::vector<uint8_t>{0x00, 0x00, 0x20, 0x00, 0x10}));
}

TEST(Preamp, EightBitClampsAroundTheMidpoint) {
  // Unsigned around 128: 200 is +72, doubled to +144 and clamped at 255; 60 is -68, doubled to
  // -136 and clamped at 0; 128 stays.
  std::vector<uint8_t> bytes{200, 60, 128};
  scalePcm(bytes.data(), 3, 8, 512);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{255, 0, 128}));
}

TEST(Preamp, OffOrNeutralLeavesSamplesAlone) {
  Preamp preamp;
  std::vector<uint8_t> bytes{0x10, 0x27, 0xF0, 0xD8};
  const auto original = bytes;
  preamp.set(0, 0);  // off, whatever the position
  preamp.apply(bytes.data(), 4, 16);
  EXPECT_EQ(bytes, original);
  preamp.set(1, 31);
  preamp.apply(bytes.data(), 4, 16);
  EXPECT_EQ(bytes, original);
  // Position 0 multiplies 10000 (bytes 0x10 0x27) by ten, saturating it and changing its high
  // byte; only 2 bytes are passed, so the second sample stays.
  preamp.set(1, 0);
  preamp.apply(bytes.data(), 2, 16);  // exactly the bytes given
  EXPECT_NE(bytes[1], original[1]);
  EXPECT_EQ(bytes[3], original[3]);
}

}  // namespace
}  // namespace qv::engine

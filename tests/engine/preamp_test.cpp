#include "engine/preamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::engine {
namespace {

TEST(Preamp, GainFollowsThePosition) {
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
  EXPECT_EQ(scaled16({20000, -20000, 1000}, 2560), (std::vector<int16_t>{32767, -32768, 10000}));
  EXPECT_EQ(scaled16({10000}, 25), (std::vector<int16_t>{976}));
  EXPECT_EQ(scaled16({-1}, 255), (std::vector<int16_t>{-1}));
}

TEST(Preamp, EightBitClampsAroundTheMidpoint) {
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
  preamp.set(1, 0);
  preamp.apply(bytes.data(), 2, 16);  // exactly the bytes given
  EXPECT_NE(bytes[1], original[1]);
  EXPECT_EQ(bytes[3], original[3]);
}

}  // namespace
}  // namespace qv::engine

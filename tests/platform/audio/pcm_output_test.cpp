#include "platform/audio/pcm_output.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::platform {
namespace {

TEST(PcmFormat, DerivesByteRates) {
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
  };
  const Case cases[] = {
      {2, 44100, 16, 176400, 4},
      {1, 8000, 8, 8000, 1},
      {2, 48000, 24, 288000, 6},
      {6, 192000, 32, 4608000, 24},
  };
  for (const Case& c : cases) {
    PcmFormat format = makePcmFormat(c.channels, c.rate, c.bits);
    EXPECT_EQ(format.formatTag, kWaveFormatPcm);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.sampleRate, c.rate);
    EXPECT_EQ(format.bitsPerSample, c.bits);
    EXPECT_EQ(format.avgBytesPerSec, c.avgBytesPerSec);
    EXPECT_EQ(format.blockAlign, c.blockAlign);
  }
}

TEST(PcmOutput, ConvertsWidthAndScalesByChannelLevel) {
  struct Case {
    const char* name;
    uint16_t channels;
    uint16_t bits;
    uint32_t level;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
  };
  const Case cases[] = {
      {"16-bit at full level passes", 2, 16, kFullVolume, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"8-bit at half level stays unsigned",
       1,
       8,
       0x00008000,
       {0xFF, 0x00, 0x80},
       {0xBF, 0x40, 0x80}},
      {"right channel muted", 2, 16, 0x0000FFFF, {0x34, 0x12, 0x34, 0x12}, {0x34, 0x12, 0, 0}},
      {"16-bit halved, truncating towards zero",
       1,
       16,
       0x00008000,
       {0xFF, 0x7F, 0x00, 0x80},
       {0xFF, 0x3F, 0x00, 0xC0}},
      {"24-bit keeps the top 16 bits",
       1,
       24,
       kFullVolume,
       {0x11, 0x22, 0x33, 0x00, 0x00, 0x80},
       {0x22, 0x33, 0x00, 0x80}},
      {"32-bit keeps the top 16 bits",
       2,
       32,
       kFullVolume,
       {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF},
       {0x03, 0x04, 0xFF, 0xFF}},
      {"24-bit with the left level applied",
       2,
       24,
       0xFFFF0000,
       {0x00, 0x00, 0x40, 0x00, 0x00, 0x40},
       {0, 0, 0x00, 0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcmFormat format = makePcmFormat(c.channels, 8000, c.bits);
    ASSERT_TRUE(isPlayableWidth(c.bits));
    const uint32_t frames = static_cast<uint32_t>(c.in.size() / format.blockAlign);
    ASSERT_EQ(c.out.size(), frames * c.channels * outputBytesPerSample(c.bits));
    std::vector<uint8_t> out(c.out.size(), 0xAA);
    convertFrames(format, c.in.data(), frames, c.level, out.data());
    EXPECT_EQ(out, c.out);
  }
}

TEST(PcmOutput, KnowsWhichWidthsPlay) {
  for (uint16_t bits : {8, 16, 24, 32}) EXPECT_TRUE(isPlayableWidth(bits)) << bits;
  for (uint16_t bits : {0, 4, 12, 20, 64}) EXPECT_FALSE(isPlayableWidth(bits)) << bits;
  EXPECT_EQ(outputSilence(8), 0x80);
  EXPECT_EQ(outputSilence(16), 0);
}

}  // namespace
}  // namespace qv::platform

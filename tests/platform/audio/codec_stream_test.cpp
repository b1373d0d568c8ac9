// The codec layer for compressed WAV: which formats it takes, how much source
// a step may convert, and that PCM which does not fit is held back, not lost.

#include "platform/audio/codec_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace qv::platform {
namespace {

using Bytes = std::vector<uint8_t>;

WaveFormat wave(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avg, uint16_t align,
                uint16_t bits, Bytes extra = {}) {
  return WaveFormat{PcmFormat{tag, channels, rate, avg, align, bits}, std::move(extra)};
}

// The extensible extra part: valid bits, channel mask, subformat GUID.
Bytes extensibleExtra(uint16_t subformatTag, uint8_t suffixFirstByte = 0x00) {
  Bytes extra = {24,
                 0,
                 3,
                 0,
                 0,
                 0,
                 static_cast<uint8_t>(subformatTag),
                 static_cast<uint8_t>(subformatTag >> 8)};
  const uint8_t suffix[] = {suffixFirstByte,
                            0x00,
                            0x00,
                            0x00,
                            0x10,
                            0x00,
                            0x80,
                            0x00,
                            0x00,
                            0xAA,
                            0x00,
                            0x38,
                            0x9B,
                            0x71};
  for (uint8_t byte : suffix) extra.push_back(byte);
  return extra;
}

const WaveFormat kImaMono8k = wave(0x11, 1, 8000, 4055, 256, 4, {0xF9, 0x01});

TEST(CodecStream, SuggestsPcmForFormatsItCanConvert) {
  struct Case {
    const char* name;
    WaveFormat source;
    bool accepted;
    uint16_t bits;  // of the suggestion
  };
  const Case cases[] = {
      {"PCM 8-bit", wave(1, 1, 11025, 11025, 1, 8), true, 8},
      {"PCM 16-bit stereo", wave(1, 2, 44100, 176400, 4, 16), true, 16},
      {"PCM 24-bit", wave(1, 2, 44100, 264600, 6, 24), true, 24},
      {"PCM 32-bit", wave(1, 1, 8000, 32000, 4, 32), true, 32},
      {"PCM 12-bit", wave(1, 2, 44100, 176400, 4, 12), false, 0},
      {"PCM without channels", wave(1, 0, 44100, 0, 2, 16), false, 0},
      {"PCM without rate", wave(1, 1, 0, 0, 2, 16), false, 0},
      {"PCM at 1 GHz", wave(1, 1, 1000000000, 0, 2, 16), false, 0},
      {"nine channels", wave(6, 9, 8000, 72000, 9, 8), false, 0},
      {"A-law", wave(6, 1, 8000, 8000, 1, 8), true, 16},
      {"IMA ADPCM", kImaMono8k, true, 16},
      {"float", wave(3, 2, 48000, 384000, 8, 32), true, 16},
      {"extensible PCM", wave(0xFFFE, 2, 11025, 66150, 6, 24, extensibleExtra(1)), true, 16},
      {"extensible, foreign GUID", wave(0xFFFE, 2, 11025, 66150, 6, 24, extensibleExtra(1, 0x42)),
       false, 0},
      {"extensible, extra cut short", wave(0xFFFE, 2, 11025, 66150, 6, 24, Bytes(10)), false, 0},
      {"unknown tag", wave(0x7777, 1, 8000, 8000, 1, 8), false, 0},
      {"MPEG audio: frames are not blocks", wave(0x55, 1, 44100, 8000, 1, 0), false, 0},
  };
  for (const auto& c : cases) {
    PcmFormat pcm;
    ASSERT_EQ(suggestPcmFormat(c.source, pcm), c.accepted) << c.name;
    if (!c.accepted) continue;
    EXPECT_EQ(pcm, makePcmFormat(c.source.fields.channels, c.source.fields.sampleRate, c.bits))
        << c.name;
  }
}

TEST(CodecStream, OpensOnlyForTheSuggestedFormat) {
  PcmFormat pcm;
  ASSERT_TRUE(suggestPcmFormat(kImaMono8k, pcm));
  EXPECT_TRUE(ConversionStream::open(kImaMono8k, pcm));
  EXPECT_FALSE(ConversionStream::open(kImaMono8k, makePcmFormat(2, 8000, 16)));
}

TEST(CodecStream, SizesStepsInWholeSourceBlocks) {
  PcmFormat pcm;
  ASSERT_TRUE(suggestPcmFormat(kImaMono8k, pcm));
  auto ima = ConversionStream::open(kImaMono8k, pcm);
  ASSERT_TRUE(ima);
  EXPECT_EQ(ima->sourceBytesFor(2048), 512u);  // 505 samples, 1010 bytes per block
  EXPECT_EQ(ima->sourceBytesFor(2019), 256u);
  EXPECT_EQ(ima->sourceBytesFor(1000), 0u);

  WaveFormat alaw = wave(6, 2, 8000, 16000, 2, 8);
  ASSERT_TRUE(suggestPcmFormat(alaw, pcm));
  auto g711 = ConversionStream::open(alaw, pcm);
  ASSERT_TRUE(g711);
  EXPECT_EQ(g711->sourceBytesFor(4096), 2048u);
  EXPECT_EQ(g711->sourceBytesFor(4095), 2046u);
}

Bytes readFixture(const std::string& name) {
  std::ifstream in(test::fixturePath(name), std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The data chunk's contents of a fixture (the test's own minimal search).
Bytes dataOf(const Bytes& file) {
  for (size_t i = 12; i + 8 <= file.size(); ++i) {
    if (std::memcmp(file.data() + i, "data", 4) == 0) {
      uint32_t size =
          file[i + 4] | file[i + 5] << 8 | file[i + 6] << 16 | uint32_t(file[i + 7]) << 24;
      return Bytes(
          file.begin() + static_cast<std::ptrdiff_t>(i + 8),
          file.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(i + 8 + size, file.size())));
    }
  }
  return {};
}

// Converts source in one step into a destination of the given size; returns
// the output and reports what the step used.
struct Step {
  bool ok = false;
  uint32_t sourceUsed = 0;
  Bytes output;
};

Step convertStep(ConversionStream& stream, const uint8_t* source, uint32_t length, uint32_t space) {
  Step step;
  step.output.resize(space);
  ConversionHeader header;
  header.source = source;
  header.sourceLength = length;
  header.destination = step.output.data();
  header.destinationLength = space;
  step.ok = stream.prepare(header) && stream.convert(header) && stream.unprepare(header);
  step.sourceUsed = header.sourceUsed;
  step.output.resize(header.destinationUsed);
  return step;
}

TEST(CodecStream, HoldsBackWhatDoesNotFitAndResetForgetsIt) {
  Bytes data = dataOf(readFixture("wav_ima_adpcm_8k.wav"));
  Bytes reference = readFixture("wav_ima_adpcm_8k.raw");
  ASSERT_GE(data.size(), 512u);
  PcmFormat pcm;
  ASSERT_TRUE(suggestPcmFormat(kImaMono8k, pcm));
  auto stream = ConversionStream::open(kImaMono8k, pcm);
  ASSERT_TRUE(stream);

  // Two blocks (2020 bytes of PCM) into 300 bytes, then the rest comes out
  // without new source, in order.
  Step first = convertStep(*stream, data.data(), 512, 300);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.sourceUsed, 512u);
  EXPECT_EQ(first.output.size(), 300u);
  EXPECT_EQ(stream->heldBytes(), 1720u);
  EXPECT_EQ(stream->sourceBytesFor(2048), 0u);
  Step second = convertStep(*stream, nullptr, 0, 4096);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(stream->heldBytes(), 0u);
  Bytes joined = first.output;
  joined.insert(joined.end(), second.output.begin(), second.output.end());
  EXPECT_EQ(joined, Bytes(reference.begin(), reference.begin() + 2020));

  // A partial block is left unused; reset drops what is held back.
  Step partial = convertStep(*stream, data.data() + 512, 300, 100);
  ASSERT_TRUE(partial.ok);
  EXPECT_EQ(partial.sourceUsed, 256u);
  EXPECT_GT(stream->heldBytes(), 0u);
  stream->reset();
  EXPECT_EQ(stream->heldBytes(), 0u);
}

TEST(CodecStream, StepsNeedAPreparedHeader) {
  PcmFormat pcm;
  WaveFormat alaw = wave(6, 1, 8000, 8000, 1, 8);
  ASSERT_TRUE(suggestPcmFormat(alaw, pcm));
  auto stream = ConversionStream::open(alaw, pcm);
  ASSERT_TRUE(stream);
  uint8_t in[4] = {0xD5, 0xD5, 0x55, 0x55};
  uint8_t out[8] = {};
  ConversionHeader header;
  header.source = in;
  header.sourceLength = 4;
  header.destination = out;
  header.destinationLength = 8;
  EXPECT_FALSE(stream->convert(header));
  EXPECT_FALSE(stream->unprepare(header));
  ASSERT_TRUE(stream->prepare(header));
  EXPECT_FALSE(stream->prepare(header));
  ASSERT_TRUE(stream->convert(header));
  EXPECT_EQ(header.sourceUsed, 4u);
  EXPECT_EQ(header.destinationUsed, 8u);
  EXPECT_TRUE(stream->unprepare(header));
  ConversionHeader noBuffer;
  noBuffer.sourceLength = 4;
  EXPECT_FALSE(stream->prepare(noBuffer));
}

TEST(CodecStream, PlainPcmIsCopiedInWholeFrames) {
  WaveFormat source = wave(1, 2, 8000, 32000, 4, 16);
  PcmFormat pcm;
  ASSERT_TRUE(suggestPcmFormat(source, pcm));
  auto stream = ConversionStream::open(source, pcm);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->sourceBytesFor(1023), 1020u);
  Bytes in(10);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i);
  Step step = convertStep(*stream, in.data(), 10, 64);
  ASSERT_TRUE(step.ok);
  EXPECT_EQ(step.sourceUsed, 8u);
  EXPECT_EQ(step.output, Bytes(in.begin(), in.begin() + 8));
}

}  // namespace
}  // namespace qv::platform

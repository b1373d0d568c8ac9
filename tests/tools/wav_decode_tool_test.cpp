// WAV files through the decode tool: the file's own samples in the device
// format, --seek to a sample frame, a compressed file, and --eq's preamplifier.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/offline_run.h"
#include "support/reference_gain.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "util/little_endian.h"

namespace qv::test {
namespace {

using Bytes = std::vector<uint8_t>;

void writeId(util::ByteWriter& out, const char* id) {
  out.writeBytes({reinterpret_cast<const uint8_t*>(id), 4});
}

struct DecodeRun : ToolRun {
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  Bytes data;  // the data chunk of the WAV file written
};

// Runs quorvane-decode on input with extra arguments, writing a WAV file.
DecodeRun decode(const std::string& input, const std::string& arguments = "") {
  TempFolder folder;
  const std::string wav = folder.path() + "out.wav";
  DecodeRun run;
  static_cast<ToolRun&>(run) = runProgram("quorvane-decode", arguments + " " + input + " " + wav);
  Bytes bytes = readFileBytes(wav);
  if (bytes.size() < 44) return run;
  run.channels = util::loadU16(&bytes[22]);
  run.rate = util::loadU32(&bytes[24]);
  run.bits = util::loadU16(&bytes[34]);
  uint32_t size = std::min<uint32_t>(util::loadU32(&bytes[40]), bytes.size() - 44);
  run.data.assign(bytes.begin() + 44, bytes.begin() + 44 + size);
  return run;
}

// A plain PCM file with a 16-byte format chunk.
void writePcmWav(const std::string& path, uint16_t channels, uint32_t rate, uint16_t bits,
                 const Bytes& data) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  util::ByteWriter file;
  writeId(file, "RIFF");
  file.writeU32(36 + static_cast<uint32_t>(data.size()));
  writeId(file, "WAVE");
  writeId(file, "fmt ");
  file.writeU32(16);
  file.writeU16(1);
  file.writeU16(channels);
  file.writeU32(rate);
  file.writeU32(rate * align);
  file.writeU16(align);
  file.writeU16(bits);
  writeId(file, "data");
  file.writeU32(static_cast<uint32_t>(data.size()));
  file.writeBytes(data);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.bytes().data()),
             static_cast<std::streamsize>(file.bytes().size()));
}

TEST(WavDecodeTool, PcmComesOutAsTheFileHoldsIt) {
  struct Case {
    const char* name;
    uint16_t channels, bits;
    uint32_t rate;
    const char* raw = nullptr;  // the reference when it is not NAME.raw
  };
  const Case cases[] = {
      {"wav_pcm8_mono_11k", 1, 8, 11025},
      {"wav_pcm16_mono_22k", 1, 16, 22050},
      {"wav_pcm16_stereo_8k", 2, 16, 8000},
      {"wav_pcm16_stereo_44k", 2, 16, 44100},
      {"wav_pcm24_stereo_11k", 2, 24, 11025},
      {"wav_pcm32_mono_8k", 1, 32, 8000},
      {"wav_pcm16_list_data_text", 1, 16, 22050, "wav_pcm16_mono_22k"},
      {"wav_pcm16_odd_chunk_padded", 2, 16, 8000, "wav_pcm16_stereo_8k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    auto run = decode(fixturePath(name + ".wav"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.rfind("kind=3 ", 0), 0u) << run.output;
    EXPECT_EQ(run.channels, c.channels);
    EXPECT_EQ(run.bits, c.bits);
    EXPECT_EQ(run.rate, c.rate);
    EXPECT_EQ(run.data, readFileBytes(fixturePath(std::string(c.raw ? c.raw : c.name) + ".raw")));
  }
}

TEST(WavDecodeTool, SeekStartsAtTheTargetFrame) {
  TempFolder folder;
  // 10 s of 16-bit stereo at 44100 Hz, every frame different.
  Bytes data;
  for (uint32_t frame = 0; frame < 441000; ++frame) {
    for (uint16_t v : {static_cast<uint16_t>(frame * 5), static_cast<uint16_t>(frame >> 2)}) {
      data.push_back(static_cast<uint8_t>(v));
      data.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  const std::string path = folder.path() + "ten.wav";
  writePcmWav(path, 2, 44100, 16, data);

  auto run = decode(path, "--seek 2500");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("totalSamples=441000 durationMs=10000"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.data, Bytes(data.begin() + 441000, data.end()));
}

// At 1 Hz, 3 000 000 samples are more milliseconds than 32 bits hold: the
// length reads as the longest time there is, and a seek far into it lands.
TEST(WavDecodeTool, AOneHertzFileKeepsItsLengthAndSeeks) {
  TempFolder folder;
  Bytes data(3000000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  const std::string path = folder.path() + "slow.wav";
  writePcmWav(path, 1, 1, 8, data);
  struct Case {
    const char* arguments;
    size_t firstSample;
  };
  for (const Case& c : {Case{"", 0}, Case{"--seek 2000000000", 2000000}}) {
    SCOPED_TRACE(c.arguments);
    auto run = decode(path, c.arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("totalSamples=3000000 durationMs=2147483647"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.rate, 1u);
    EXPECT_EQ(run.data,
              Bytes(data.begin() + static_cast<std::ptrdiff_t>(c.firstSample), data.end()));
  }
}

// A compressed fixture's reference as far as its "fact" count (samples per
// channel, read off the fixture's header): FFmpeg decodes the last block to
// its end, and the rest of that block is the encoder's padding.
// Plain PCM has no "fact" count: its reference is whole.
constexpr size_t kWhole = SIZE_MAX / 8;

struct CompressedFixture {
  const char* name;
  size_t factSamples;
  size_t channels;
};

Bytes referenceUpToFact(const CompressedFixture& c) {
  Bytes pcm = readFileBytes(fixturePath(std::string(c.name) + ".raw"));
  pcm.resize(std::min(pcm.size(), c.factSamples * c.channels * 2));
  return pcm;
}

TEST(WavDecodeTool, CompressedFilesConvert) {
  for (const CompressedFixture& c :
       {CompressedFixture{"wav_ms_adpcm_stereo_22k", 6615, 2}, {"wav_gsm_8k", 4000, 1}}) {
    SCOPED_TRACE(c.name);
    auto run = decode(fixturePath(std::string(c.name) + ".wav"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.bits, 16);
    EXPECT_EQ(run.data, referenceUpToFact(c));
  }
}

TEST(WavDecodeTool, EqualizerPreampScalesWavOutput) {
  for (const CompressedFixture& c :
       {CompressedFixture{"wav_pcm16_stereo_8k", kWhole, 2},
        {"wav_pcm8_mono_11k", kWhole, 1}, {"wav_ima_adpcm_8k", 4000, 1}}) {
    SCOPED_TRACE(c.name);
    auto run = decode(fixturePath(std::string(c.name) + ".wav"), "--eq 1,62,0,0,0,0,0,0,0,0,0,0");
    Bytes expected = referenceUpToFact(c);
    referenceGain(expected, static_cast<uint32_t>(run.bits), 25);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.data, expected);
  }
}

}  // namespace
}  // namespace qv::test

// Decoder plug-ins through the decode tool: our FLAC plug-in from the program
// folder against flac's own decoding, and a plug-in built from the public
// header alone, loaded with --plugins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/reference_gain.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace qv::test {
namespace {

ToolRun runTool(const std::string& arguments) {
  return runProgram("quorvane-decode", arguments);
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

struct WavData {
  uint32_t bitsPerSample = 0;
  std::vector<uint8_t> data;
};

// Walks the chunks of a RIFF/WAVE file for the format's width and the samples.
WavData readWav(const std::string& path) {
  std::vector<uint8_t> b = readFileBytes(path);
  WavData wav;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = le(b, at + 4, 4);
    size_t body = at + 8;
    if (size > b.size() - body) break;
    if (std::equal(b.begin() + at, b.begin() + at + 4, "fmt ") && size >= 16)
      wav.bitsPerSample = le(b, body + 14, 2);
    if (std::equal(b.begin() + at, b.begin() + at + 4, "data"))
      wav.data.assign(b.begin() + body, b.begin() + body + size);
    at = body + size + (size & 1);
  }
  return wav;
}

struct FlacFixture {
  std::string name;
  std::string streamLine;  // the start of the tool's line
  uint32_t bits;
  uint32_t frameBytes;
};

const FlacFixture kFlacFixtures[] = {
    {"flac_16bit_stereo_44k", "kind=4 mpegVersion=0 layer=0 channels=2 sampleRate=44100 ", 16, 4},
    {"flac_24bit_mono_48k", "kind=4 mpegVersion=0 layer=0 channels=1 sampleRate=48000 ", 24, 3},
    {"flac_8bit_stereo_11k", "kind=4 mpegVersion=0 layer=0 channels=2 sampleRate=11025 ", 8, 2},
};

TEST(FlacPlugin, DecodesExactlyTheSamplesFlacDecodes) {
  TempFolder folder;
  for (const FlacFixture& f : kFlacFixtures) {
    const std::string out = folder.path() + f.name + ".wav";
    ToolRun run = runTool(fixturePath(f.name + ".flac") + " " + out);
    EXPECT_EQ(run.exitCode, 0) << f.name;
    EXPECT_EQ(run.output.rfind(f.streamLine, 0), 0u) << run.output;
    WavData wav = readWav(out);
    EXPECT_EQ(wav.bitsPerSample, f.bits) << f.name;
    EXPECT_EQ(wav.data, readFileBytes(fixturePath(f.name + ".raw"))) << f.name;
  }
}

TEST(FlacPlugin, SeekLandsOnTheSampleAsked) {
  struct Case {
    size_t fixture;
    int32_t ms;
    size_t frame;
  };
  const Case cases[] = {{0, 250, 11025}, {0, 401, 17684}, {1, 100, 4800}, {2, 150, 1653}};
  TempFolder folder;
  for (const Case& c : cases) {
    const FlacFixture& f = kFlacFixtures[c.fixture];
    const std::string out = folder.path() + "seek.wav";
    ASSERT_EQ(
        runTool("--seek " + std::to_string(c.ms) + " " + fixturePath(f.name + ".flac") + " " + out)
            .exitCode,
        0);
    std::vector<uint8_t> reference = readFileBytes(fixturePath(f.name + ".raw"));
    reference.erase(reference.begin(), reference.begin() + c.frame * f.frameBytes);
    EXPECT_EQ(readWav(out).data, reference) << f.name << " at " << c.ms << " ms";
  }
}

TEST(FlacPlugin, ThePreampScalesItsOutputAtEveryWidth) {
  struct Case {
    size_t fixture;
    const char* eq;
    int32_t gain;
  };
  const Case cases[] = {{0, "1,50", 62}, {1, "1,0", 2560}, {1, "1,62", 25}, {2, "1,10", 1218}};
  TempFolder folder;
  for (const Case& c : cases) {
    const FlacFixture& f = kFlacFixtures[c.fixture];
    SCOPED_TRACE(f.name + " --eq " + c.eq);
    const std::string out = folder.path() + "scaled.wav";
    ASSERT_EQ(runTool(std::string("--eq ") + c.eq + ",31,31,31,31,31,31,31,31,31,31 " +
                      fixturePath(f.name + ".flac") + " " + out)
                  .exitCode,
              0);
    std::vector<uint8_t> expected = readFileBytes(fixturePath(f.name + ".raw"));
    referenceGain(expected, f.bits, c.gain);
    EXPECT_EQ(readWav(out).data, expected);
  }
}

TEST(FlacPlugin, AFileCutInsideAFrameEndsNormallyAfterTheWholeFrames) {
  TempFolder folder;
  const std::string out = folder.path() + "cut.wav";
  ASSERT_EQ(runTool(fixturePath("flac_16bit_cut.flac") + " " + out).exitCode, 0);
  std::vector<uint8_t> got = readWav(out).data;
  std::vector<uint8_t> whole = readFileBytes(fixturePath("flac_16bit_stereo_44k.raw"));
  ASSERT_GE(got.size(), 10 * 1152 * 4u);
  ASSERT_LT(got.size(), whole.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
}

// STREAMINFO edited against its frames: the plug-in never delivers more
// samples than STREAMINFO's total, and refuses a file whose frames disagree
// with it on the format (as flac -d does), rather than playing silence between
// frames or at the wrong speed.
TEST(FlacPlugin, StreamInfoThatDisagreesWithTheFrames) {
  struct Case {
    const char* name;
    int exitCode;  // 1: refused at open
    size_t frames;
    const char* streamLine;
  };
  const Case cases[] = {
      {"flac_16bit_mono_4096", 0, 22050,
       "kind=4 mpegVersion=0 layer=0 channels=1 sampleRate=44100 bitrate=106 frameBytes=0 "
       "samplesPerFrame=0 totalSamples=22050 durationMs=500\n"},
      {"flac_streaminfo_total_half", 0, 11025,
       "kind=4 mpegVersion=0 layer=0 channels=1 sampleRate=44100 bitrate=213 frameBytes=0 "
       "samplesPerFrame=0 totalSamples=11025 durationMs=250\n"},
      // The short last frame ends the stream before the total: all its samples play.
      {"flac_streaminfo_total_double", 0, 22050,
       "kind=4 mpegVersion=0 layer=0 channels=1 sampleRate=44100 bitrate=53 frameBytes=0 "
       "samplesPerFrame=0 totalSamples=44100 durationMs=1000\n"},
      {"flac_streaminfo_block_65535", 1, 0, ""},
      {"flac_streaminfo_rate_8000", 1, 0, ""},
  };
  const std::vector<uint8_t> tone = readFileBytes(fixturePath("flac_16bit_mono_4096.raw"));
  ASSERT_EQ(tone.size(), 2 * 22050u);
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.path() + c.name + ".wav";
    ToolRun run = runTool(fixturePath(std::string(c.name) + ".flac") + " " + out);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, c.streamLine);
    EXPECT_LT(run.peakMemoryKb, 64 * 1024);
    EXPECT_EQ(readWav(out).data, std::vector<uint8_t>(tone.begin(), tone.begin() + 2 * c.frames));
  }
}

TEST(FlacPlugin, OtherFormatsAreLeftToTheirOwnSources) {
  EXPECT_EQ(runTool(fixturePath("mp3_mono_44k.mp3")).output.rfind("kind=1 ", 0), 0u);
  EXPECT_EQ(runTool(fixturePath("ogg_flac_8k.oga")).exitCode, 1);  // FLAC in Ogg: not ours
}

// The third-party plug-in plays half a second of a 500 Hz square wave at 8000 Hz.
std::vector<uint8_t> squareWave() {
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 4000; ++i) {
    int16_t s = (i / 8) % 2 ? -8000 : 8000;
    pcm.push_back(static_cast<uint8_t>(s & 0xFF));
    pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return pcm;
}

TEST(ThirdPartyPlugin, LoadsFromThePluginsFolderAndPlays) {
  TempFolder folder;
  const std::string input = folder.path() + "tone.sq";
  std::ofstream(input) << "SQUARE";
  const std::string plugins = std::string("--plugins ") + QV_THIRD_PARTY_PLUGIN_DIR + " ";

  ToolRun run = runTool(plugins + input + " " + folder.path() + "out.wav");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output,
            "kind=4 mpegVersion=0 layer=0 channels=1 sampleRate=8000 bitrate=128 frameBytes=0 "
            "samplesPerFrame=0 totalSamples=4000 durationMs=500\n");
  EXPECT_EQ(readWav(folder.path() + "out.wav").data, squareWave());

  // The folder replaces the program folder: FLAC is gone, and without it the
  // square-wave file has no source.
  EXPECT_EQ(runTool(plugins + fixturePath("flac_16bit_stereo_44k.flac")).exitCode, 1);
  EXPECT_EQ(runTool(input).exitCode, 1);
}

}  // namespace
}  // namespace qv::test

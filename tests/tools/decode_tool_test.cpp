// The decode tool as a user runs it: its output line, exit codes and WAV file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/mp3_tag_bytes.h"
#include "support/offline_run.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace qv::test {
namespace {

ToolRun runTool(const std::string& arguments) {
  return runProgram("quorvane-decode", arguments);
}

std::vector<int16_t> wavSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.size() < 44) return {};
  return samples16(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()));
}

double rmsDb(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return 10 * std::log10(sum / static_cast<double>(samples.size()) + 1e-30);
}

TEST(DecodeTool, PrintsTheStreamLineAndExitsByOutcome) {
  auto ok = runTool(fixturePath("mp3_cbr128_stereo_44k.mp3"));
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.output.rfind("kind=1 mpegVersion=1 layer=3 channels=2 sampleRate=44100 "
                            "bitrate=128 frameBytes=417 samplesPerFrame=1152 totalSamples=",
                            0),
            0u)
      << ok.output;
  EXPECT_EQ(runTool("/no/such/file.mp3").exitCode, 1);
  EXPECT_EQ(runTool("").exitCode, 3);
  EXPECT_EQ(runTool("--eq 1,2,3 " + fixturePath("mp3_mono_44k.mp3")).exitCode, 3);
  EXPECT_EQ(runTool("--bogus 1 " + fixturePath("mp3_mono_44k.mp3")).exitCode, 3);
}

TEST(DecodeTool, WritesTheDevicePcmAndTheEqualizerActs) {
  TempFolder folder;
  const std::string input = fixturePath("mp3_mono_44k.mp3");
  ASSERT_EQ(runTool(input + " " + folder.path() + "plain.wav").exitCode, 0);
  ASSERT_EQ(runTool("--eq 1,63,31,31,31,31,31,31,31,31,31,31 " + input + " " + folder.path() +
                    "quiet.wav")
                .exitCode,
            0);
  auto plain = wavSamples(folder.path() + "plain.wav");
  auto quiet = wavSamples(folder.path() + "quiet.wav");
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(plain.size(), quiet.size());
  EXPECT_NEAR(rmsDb(plain) - rmsDb(quiet), 20.0, 0.2);
}

// Reads the "key=value" field of the stream line; -1 when missing.
long long streamField(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return -1;
  return std::atoll(line.c_str() + at + key.size() + 2);
}

// Tagged, padded and mode-switching MPEG files play at their own speed to the
// length of their audio. Frames hold 1152 samples; the very last frame of a
// file plays too.
TEST(DecodeTool, PlaysWrappedAndSwitchingStreamsToTheirLength) {
  TempFolder folder;
  const Bytes cbr = readFileBytes(fixturePath("mp3_cbr128_stereo_44k.mp3"));  // 40 frames
  writeBytes(folder.path() + "picture.mp3", joined({id3v2Tag(500000), cbr, id3v1Tag()}));
  Bytes padded = cbr;
  padded.resize(cbr.size() + 300000, 0);
  writeBytes(folder.path() + "padded.mp3", padded);
  struct Case {
    std::string file, arguments;
    int channels;
    long long totalSamples, durationMs, playedFrames;
  };
  const Case cases[] = {
      {folder.path() + "picture.mp3", "", 2, 40 * 1152, 1044, 40 * 1152},
      // 500 ms: frame 19 on, all 21 of them (the frames in front refill the bit reservoir).
      {folder.path() + "picture.mp3", "--seek 500", 2, 40 * 1152, 1044, 21 * 1152},
      // 316718 bytes / 417 = 759 frames estimated; the refused seek leaves the start alone.
      {folder.path() + "padded.mp3", "--seek 10000", 2, 759 * 1152, 19826, 40 * 1152},
      {fixturePath("mp3_id3v2_frame_pair.mp3"), "", 2, 40 * 1152, 1044, 40 * 1152},
      {fixturePath("mp3_vbri_mono_44k.mp3"), "", 1, 10 * 1152, 261, 10 * 1152},
      {fixturePath("mp3_vbri_mpeg25_8k.mp3"), "", 1, 10 * 576, 720, 10 * 576},
      // 21 single-channel frames and 40 stereo ones; the estimate takes the first frame's
      // 208 bytes for every frame.
      {fixturePath("mp3_mono_then_stereo_44k.mp3"), "", 1, 101 * 1152, 2638, 61 * 1152},
      {fixturePath("mp3_stereo_then_mono_44k.mp3"), "", 2, 50 * 1152, 1306, 61 * 1152},
      // A LAME-encoded second of sweep: the music alone, CBR ("Info") and VBR ("Xing").
      {fixturePath("mp3_sweep_lame_cbr_44k.mp3"), "", 1, 44100, 1000, 44100},
      {fixturePath("mp3_sweep_lame_vbr_44k.mp3"), "", 1, 44100, 1000, 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.arguments);
    const std::string wav = folder.path() + "out.wav";
    auto run = runTool(c.arguments + " " + c.file + " " + wav);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(streamField(run.output, "channels"), c.channels);
    EXPECT_EQ(streamField(run.output, "totalSamples"), c.totalSamples);
    EXPECT_EQ(streamField(run.output, "durationMs"), c.durationMs);
    EXPECT_EQ(static_cast<long long>(wavSamples(wav).size()), c.playedFrames * c.channels);
  }
}

}  // namespace
}  // namespace qv::test

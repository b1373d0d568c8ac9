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

}  // namespace
}  // namespace qv::test

// Ogg Opus files through the decode tool and our Opus plug-in in the program
// folder: the PCM against a plain libopusfile loop, where --seek lands, a
// missing page, and the files the plug-in must leave to the other sources.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/mp3_tag_bytes.h"
#include "support/offline_run.h"
#include "support/ogg_pages.h"
#include "support/plain_op_read.h"
#include "support/plain_ov_read.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace qv::test {
namespace {

struct DecodeRun : ToolRun {
  std::vector<int16_t> pcm;  // from the WAV file written
};

// Runs quorvane-decode on a file with extra arguments, writing a WAV file.
DecodeRun decode(const std::string& path, const std::string& arguments = "") {
  TempFolder folder;
  const std::string wav = folder.path() + "out.wav";
  DecodeRun run;
  static_cast<ToolRun&>(run) = runProgram("quorvane-decode", arguments + " " + path + " " + wav);
  std::vector<uint8_t> bytes = readFileBytes(wav);
  if (bytes.size() > 44) run.pcm = samples16({bytes.begin() + 44, bytes.end()});
  return run;
}

// The stream line the Player prints for a plug-in at 48 kHz: the plug-in's
// duration is whole milliseconds, and the Player's sample total comes from it.
std::string streamLine(const PlainOpusDecode& plain, int channels) {
  const long long durationMs = plain.totalSamples / 48;
  char line[256];
  std::snprintf(line, sizeof line,
                "kind=4 mpegVersion=0 layer=0 channels=%d sampleRate=48000 bitrate=%d "
                "frameBytes=0 samplesPerFrame=0 totalSamples=%lld durationMs=%lld\n",
                channels, plain.bitrate / 1000, durationMs * 48, durationMs);
  return line;
}

struct OpusFixture {
  const char* file;
  int channels;  // of the output
};

const OpusFixture kStereo{"opus_stereo_48k.opus", 2};
const OpusFixture kFixtures[] = {
    kStereo, {"opus_mono_44k.opus", 1}, {"opus_surround51_48k.opus", 2}};

TEST(OpusDecodeTool, WritesExactlyWhatAPlainOpReadLoopDecodes) {
  for (const OpusFixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    PlainOpusDecode plain = plainOpRead(fixturePath(f.file), f.channels);
    ASSERT_TRUE(plain.opened);
    ASSERT_EQ(plain.lastRead, 0);
    DecodeRun run = decode(fixturePath(f.file));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, streamLine(plain, f.channels));
    EXPECT_EQ(run.pcm.size(), plain.samples.size());
    EXPECT_TRUE(run.pcm == plain.samples);
  }
}

// Where a stretch of `got` (interleaved, `channels`) sits in `whole`: the
// sample frame of `whole` within `span` frames of `expected` where the two
// differ least, and the root-mean-square difference there. The fixtures'
// sweeps never repeat, so only the right place matches: one frame off differs
// by hundreds. The comparison starts 200 ms in, once the decoder restarted by
// the seek has settled to the continuous decoding (up to the dither).
struct Match {
  int64_t frame = -1;
  double rms = std::numeric_limits<double>::infinity();
};

Match locate(const std::vector<int16_t>& got, const std::vector<int16_t>& whole, int channels,
             int64_t expected, int64_t span) {
  constexpr int64_t kSkip = 9600, kLength = 4800;  // 200 ms in, 100 ms long
  Match best;
  if (got.size() < static_cast<size_t>((kSkip + kLength) * channels)) return best;
  const int64_t wholeFrames = static_cast<int64_t>(whole.size()) / channels;
  for (int64_t at = std::max<int64_t>(0, expected - span); at <= expected + span; ++at) {
    if (at + kSkip + kLength > wholeFrames) break;
    double sum = 0;
    for (int64_t i = kSkip * channels; i < (kSkip + kLength) * channels; ++i) {
      const double d = got[static_cast<size_t>(i)] - whole[static_cast<size_t>(at * channels + i)];
      sum += d * d;
    }
    const double rms = std::sqrt(sum / static_cast<double>(kLength * channels));
    if (rms < best.rms) best = {at, rms};
  }
  return best;
}

TEST(OpusDecodeTool, SeekLandsWithin20Milliseconds) {
  struct Case {
    OpusFixture fixture;
    int32_t ms;
  };
  const Case cases[] = {{kStereo, 250}, {kStereo, 1000}, {kStereo, 2417}, {kFixtures[1], 1333}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture.file) + " at " + std::to_string(c.ms) + " ms");
    PlainOpusDecode whole = plainOpRead(fixturePath(c.fixture.file), c.fixture.channels);
    ASSERT_TRUE(whole.opened);
    DecodeRun run = decode(fixturePath(c.fixture.file), "--seek " + std::to_string(c.ms));
    EXPECT_EQ(run.exitCode, 0);
    const int64_t target = int64_t{48} * c.ms;
    // Searched 40 ms either side; the landing must be within 20 ms.
    Match m = locate(run.pcm, whole.samples, c.fixture.channels, target, 1920);
    EXPECT_LE(std::llabs(m.frame - target), 960) << "landed at frame " << m.frame;
    EXPECT_LT(m.rms, 16.0);  // libopusfile's dither alone, not another stretch of the sweep
    const int64_t frames = static_cast<int64_t>(run.pcm.size()) / c.fixture.channels;
    EXPECT_EQ(frames, static_cast<int64_t>(whole.samples.size()) / c.fixture.channels - m.frame);
  }
}

TEST(OpusDecodeTool, AMissingPageIsPassedOver) {
  const std::vector<uint8_t> good = readFileBytes(fixturePath(kStereo.file));
  const size_t pages = oggPageOffsets(good).size();
  ASSERT_GT(pages, 20u);
  TempFolder folder;
  const std::string holed = folder.path() + "holed.opus";
  writeBytes(holed, withoutOggPage(good, pages / 2));
  PlainOpusDecode plain = plainOpRead(holed, 2, true);
  ASSERT_EQ(plain.holes, 1);
  const size_t whole = plainOpRead(fixturePath(kStereo.file), 2).samples.size();
  ASSERT_LT(plain.samples.size(), whole);

  DecodeRun run = decode(holed);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.pcm == plain.samples);
  // The run went on past the hole: the lost page held 100 ms, and libopusfile
  // drops at most about as much again while it finds its feet.
  EXPECT_GE(run.pcm.size(), whole - 2 * 9600);
}

// Each file is copied under a name of its own, so that only the content can
// decide: the Opus plug-in takes Opus whatever the name, and leaves the rest
// (Ogg Vorbis named .opus included) to the sources of their formats.
TEST(OpusDecodeTool, OtherFormatsAreLeftToTheirOwnSources) {
  struct Case {
    const char* fixture;
    const char* name;
    int exitCode;
    const char* lineStart;
  };
  const Case cases[] = {
      {"ogg_stereo_44k.ogg", "song.ogg", 0, "kind=2 mpegVersion=0 layer=0 channels=2 "},
      {"ogg_mono_22k.ogg", "song.opus", 0, "kind=2 mpegVersion=0 layer=0 channels=1 "},
      {"opus_stereo_48k.opus", "song.ogg", 0,
       "kind=4 mpegVersion=0 layer=0 channels=2 "
       "sampleRate=48000 "},
      {"flac_16bit_stereo_44k.flac", "song.opus", 0,
       "kind=4 mpegVersion=0 layer=0 channels=2 "
       "sampleRate=44100 "},
      {"mp3_mono_44k.mp3", "song.opus", 0, "kind=1 "},
      {"wav_pcm16_stereo_8k.wav", "song.opus", 0, "kind=3 "},
      {"ogg_flac_8k.oga", "song.opus", 1, ""},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " as " + c.name);
    const std::string path = folder.path() + c.name;
    std::filesystem::copy_file(fixturePath(c.fixture), path,
                               std::filesystem::copy_options::overwrite_existing);
    DecodeRun run = decode(path);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output.rfind(c.lineStart, 0), 0u) << run.output;
    if (std::string(c.fixture).rfind("ogg_", 0) == 0 && c.exitCode == 0) {
      PlainOggDecode vorbis = plainOvRead(path);
      ASSERT_TRUE(vorbis.opened);
      EXPECT_TRUE(run.pcm == vorbis.samples);
    }
  }
}

}  // namespace
}  // namespace qv::test

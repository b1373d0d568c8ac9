// Ogg Vorbis files through the decode tool: the stream line, the PCM against a
// plain ov_read loop, --seek, and the preamplifier of --eq.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/offline_run.h"
#include "support/plain_ov_read.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"

namespace qv::test {
namespace {

struct DecodeRun : ToolRun {
  std::vector<int16_t> pcm;  // from the WAV file written
};

// Runs quorvane-decode on a fixture with extra arguments, writing a WAV file.
DecodeRun decode(const std::string& fixture, const std::string& arguments = "") {
  TempFolder folder;
  const std::string wav = folder.path() + "out.wav";
  DecodeRun run;
  static_cast<ToolRun&>(run) =
      runProgram("quorvane-decode", arguments + " " + fixturePath(fixture) + " " + wav);
  std::vector<uint8_t> bytes = readFileBytes(wav);
  if (bytes.size() > 44) run.pcm = samples16({bytes.begin() + 44, bytes.end()});
  return run;
}

std::string streamLine(const PlainOggDecode& plain) {
  char line[256];
  std::snprintf(line, sizeof line,
                "kind=2 mpegVersion=0 layer=0 channels=%d sampleRate=%ld bitrate=%ld frameBytes=0 "
                "samplesPerFrame=0 totalSamples=%lld durationMs=%lld\n",
                plain.channels, plain.rate, plain.bitrateNominal / 1000,
                static_cast<long long>(plain.totalSamples),
                static_cast<long long>(plain.totalSamples * 1000 / plain.rate));
  return line;
}

TEST(OggDecodeTool, WritesExactlyWhatAPlainOvReadLoopDecodes) {
  for (const char* name :
       {"ogg_mono_8k.ogg", "ogg_stereo_8k.ogg", "ogg_mono_22k.ogg", "ogg_stereo_22k.ogg",
        "ogg_mono_44k.ogg", "ogg_stereo_44k.ogg", "ogg_mono_48k.ogg", "ogg_stereo_48k.ogg"}) {
    SCOPED_TRACE(name);
    auto plain = plainOvRead(fixturePath(name));
    ASSERT_TRUE(plain.opened);
    auto run = decode(name);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, streamLine(plain));
    EXPECT_EQ(run.pcm, plain.samples);
  }
}

TEST(OggDecodeTool, SeekStartsWhereTheDecoderStands) {
  struct Case {
    const char* file;
    int32_t ms;
    int64_t sample;  // ms * rate / 1000
  };
  for (const Case& c : {Case{"ogg_stereo_44k.ogg", 250, 11025}, Case{"ogg_mono_8k.ogg", 500, 4000},
                        Case{"ogg_stereo_48k.ogg", 333, 15984}}) {
    SCOPED_TRACE(c.file);
    auto plain = plainOvRead(fixturePath(c.file), c.sample);
    ASSERT_TRUE(plain.opened);
    auto run = decode(c.file, "--seek " + std::to_string(c.ms));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.pcm, plain.samples);
  }
}

// The preamplifier's gain at a few positions: 2560 at the top saturates, 25 at
// 62 lowers by 20 dB; switched off it leaves the samples alone.
TEST(OggDecodeTool, ThePreamplifierScalesTheOutput) {
  const std::string name = "ogg_stereo_44k.ogg";
  auto plain = plainOvRead(fixturePath(name));
  ASSERT_TRUE(plain.opened);
  struct Case {
    const char* eq;
    int32_t gain;
  };
  for (const Case& c : {Case{"1,0", 2560}, Case{"1,62", 25}, Case{"0,0", 256}}) {
    SCOPED_TRACE(c.eq);
    auto run = decode(name, std::string("--eq ") + c.eq + ",31,31,31,31,31,31,31,31,31,31");
    EXPECT_EQ(run.exitCode, 0);
    std::vector<int16_t> expected;
    for (int16_t s : plain.samples)
      expected.push_back(static_cast<int16_t>(std::clamp((s * c.gain) >> 8, -32768, 32767)));
    EXPECT_EQ(run.pcm, expected);
  }
  auto loud = decode(name, "--eq 1,0,31,31,31,31,31,31,31,31,31,31");
  EXPECT_GT(std::count(loud.pcm.begin(), loud.pcm.end(), int16_t{32767}), 100);
  EXPECT_GT(std::count(loud.pcm.begin(), loud.pcm.end(), int16_t{-32768}), 100);
}

TEST(OggDecodeTool, OtherOggIsRefused) {
  EXPECT_EQ(decode("ogg_flac_8k.oga").exitCode, 1);
}

// A lost page is passed over; chained links play on the first link's output,
// converted between one and two channels, up to a link of another rate.
TEST(OggDecodeTool, DamagedAndChainedFilesPlayToTheirLength) {
  struct Case {
    const char* file;
    int channels;
    long long totalSamples, durationMs;
    PlainOggDecode expected;
  };
  const std::string stereo = fixturePath("ogg_stereo_44k.ogg");
  const std::string mono = fixturePath("ogg_mono_44k.ogg");
  const Case cases[] = {
      {"ogg_damaged_page.ogg", 2, 176400, 4000,
       plainOvRead(fixturePath("ogg_damaged_page.ogg"), 0, true)},
      {"ogg_chain_stereo44k_mono44k.ogg", 2, 44100, 1000, plainLinks({stereo, mono}, 2)},
      {"ogg_chain_mono44k_stereo44k.ogg", 1, 44100, 1000, plainLinks({mono, stereo}, 1)},
      {"ogg_chain_stereo44k_mono22k.ogg", 2, 22050, 500, plainLinks({stereo}, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(c.expected.opened);
    // The reference holds most of the stream (the lost page costs about a
    // second of four): an empty decode on both sides does not pass.
    const auto length = static_cast<size_t>(c.totalSamples * c.channels);
    EXPECT_GT(c.expected.samples.size(), length / 2);
    EXPECT_LE(c.expected.samples.size(), length);
    auto run = decode(c.file);
    EXPECT_EQ(run.exitCode, 0);
    auto field = [&](const std::string& key) {
      size_t at = run.output.find(" " + key + "=");
      return at == std::string::npos ? -1 : std::atoll(run.output.c_str() + at + key.size() + 2);
    };
    EXPECT_EQ(field("channels"), c.channels);
    EXPECT_EQ(field("totalSamples"), c.totalSamples);
    EXPECT_EQ(field("durationMs"), c.durationMs);
    EXPECT_EQ(run.pcm, c.expected.samples);
  }
}

}  // namespace
}  // namespace qv::test

// MPEG audio files through the Player: recognition, length, PCM, seeking and
// damaged input.

#include "sources/mp3_file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mp3_test_support.h"
#include "sources/mp3_frame_search.h"
#include "sources/standard_sources.h"
#include "support/fixtures.h"
#include "support/offline_run.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::sources {
namespace {

using qv::test::fixturePath;

qv::test::OfflineRun play(const std::string& path, qv::test::OfflineRunOptions options = {}) {
  return qv::test::runOffline(path, makeStandardSources({}), options);
}

int64_t fileSize(const std::string& name) {
  return static_cast<int64_t>(std::filesystem::file_size(fixturePath(name)));
}

TEST(Mp3FileSource, OpenReportsFormatAndLength) {
  struct Case {
    std::string file;
    int32_t version, layer, channels, rate, samplesPerFrame;
    int64_t totalSamples;  // -1: file size / first frame's length, in whole frames
  };
  const Case cases[] = {
      {"mp3_cbr128_stereo_44k.mp3", 1, 3, 2, 44100, 1152, -1},
      {"mp3_vbr_xing_44k.mp3", 1, 3, 2, 44100, 1152, 40 * 1152},
      {"mp3_xing_zero_frames.mp3", 1, 3, 2, 44100, 1152, -1},  // count 0: no tag
      {"mp3_vbri_44k.mp3", 1, 3, 2, 44100, 1152, 10 * 1152},
      {"mp3_mpeg2_22k.mp3", 2, 3, 2, 22050, 576, -1},
      {"mp3_mpeg25_8k.mp3", 3, 3, 1, 8000, 576, -1},
      {"mp3_mono_44k.mp3", 1, 3, 1, 44100, 1152, -1},
      {"mp2_silence_44k.mp2", 1, 2, 2, 44100, 1152, 20 * 1152},
      {"mp1_silence_44k.mp1", 1, 1, 1, 44100, 384, 40 * 384},
      {"mp3_id3v2_false_sync.mp3", 1, 3, 1, 44100, 1152, -1},
      {"mp3_in_riff_wave.wav", 1, 3, 1, 44100, 1152, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto run = play(fixturePath(c.file));
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.kind, engine::SourceKind::Mp3);
    EXPECT_EQ(run.info.mpegVersion, c.version);
    EXPECT_EQ(run.info.layer, c.layer);
    EXPECT_EQ(run.info.channels, c.channels);
    EXPECT_EQ(run.info.sampleRate, c.rate);
    EXPECT_EQ(run.info.samplesPerFrame, c.samplesPerFrame);
    int64_t expected = c.totalSamples >= 0
                           ? c.totalSamples
                           : fileSize(c.file) / run.info.frameBytes * c.samplesPerFrame;
    EXPECT_EQ(run.totalSamples, expected);
  }
}

TEST(Mp3FileSource, PcmEqualsAPlainLibmadLoop) {
  for (const char* name : {"mp3_cbr128_stereo_44k.mp3", "mp3_mpeg2_22k.mp3", "mp3_mono_44k.mp3",
                           "mp3_mpeg25_8k.mp3", "mp3_vbr_xing_44k.mp3"}) {
    SCOPED_TRACE(name);
    auto run = play(fixturePath(name));
    ASSERT_TRUE(run.opened);
    auto expected = test::plainLibmadDecode(test::readFixture(name));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(qv::test::samples16(run.pcm), expected);
  }
}

TEST(Mp3FileSource, SeekStartsAtTheFrameFoundBehindTheEstimatedOffset) {
  const std::string name = "mp3_cbr128_stereo_44k.mp3";
  auto bytes = test::readFixture(name);
  qv::test::OfflineRunOptions options;
  options.seekMs = 500;
  auto run = play(fixturePath(name), options);
  ASSERT_TRUE(run.opened);
  // 500 ms is sample 22050, frame 19, byte 19 * 417; the frame sync is there.
  size_t offset = 19 * 417;
  while (!isPlausibleFrameHeader(bytes.data() + offset)) ++offset;
  std::vector<uint8_t> tail(bytes.begin() + static_cast<ptrdiff_t>(offset), bytes.end());
  EXPECT_EQ(qv::test::samples16(run.pcm), test::plainLibmadDecode(tail));
}

TEST(Mp3FileSource, RecognisesByContent) {
  qv::test::TempFolder folder;
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder.path() + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return util::fromUtf8(folder.path() + name);
  };
  auto riff = [](uint8_t tag) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'A', 'V',
                              'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,   tag, 0};
    return b;
  };
  EXPECT_TRUE(isMp3File(write("tag.bin", {'I', 'D', '3', 0})));
  EXPECT_TRUE(isMp3File(write("layer3.wav", riff(0x55))));
  EXPECT_TRUE(isMp3File(write("layer12.wav", riff(0x50))));
  EXPECT_FALSE(isMp3File(write("pcm.wav", riff(1))));
  EXPECT_FALSE(isMp3File(write("short.bin", {0xFF, 0xFB, 0x90})));
  EXPECT_FALSE(isMp3File(u"/no/such/file.mp3"));
  EXPECT_TRUE(isMp3File(util::fromUtf8(fixturePath("mp3_mpeg25_8k.mp3"))));
}

// Damaged input never crashes or hangs: open refuses, or the run ends.
TEST(Mp3FileSource, DamagedFilesAreRefusedOrEnd) {
  qv::test::TempFolder folder;
  auto cbr = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  std::vector<uint8_t> garbage(5000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7919 >> 3);
  std::vector<uint8_t> syncs;  // plausible headers everywhere, frames nowhere
  for (int i = 0; i < 2000; ++i) syncs.insert(syncs.end(), {0xFF, 0xFB, 0x90, 0x00});
  std::vector<uint8_t> tagOnly = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  tagOnly.resize(30, 0);
  std::vector<uint8_t> flipped = cbr;
  for (size_t i = 600; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
  std::vector<uint8_t> twoFrames(cbr.begin(), cbr.begin() + 834);
  const std::pair<std::string, std::vector<uint8_t>> cases[] = {
      {"empty", {}},        {"garbage", garbage}, {"syncs", syncs},
      {"tagonly", tagOnly}, {"flipped", flipped}, {"twoframes", twoFrames},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    std::string path = folder.path() + name + ".mp3";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto run = play(path);
    if (run.opened) {
      EXPECT_FALSE(run.failed);
    }
  }
}

}  // namespace
}  // namespace qv::sources

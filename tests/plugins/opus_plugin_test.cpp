// Our Opus plug-in loaded on its own and driven through its table the way the
// player drives it, against plain libopusfile decoding: the files it takes,
// blocks of any size, seeking and rewinding, and damaged files.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "quorvane/decoder_plugin.h"
#include "support/fixtures.h"
#include "support/mp3_tag_bytes.h"
#include "support/offline_run.h"
#include "support/ogg_pages.h"
#include "support/plain_op_read.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "util/utf.h"

namespace qv::test {
namespace {

const std::string kStereo = "opus_stereo_48k.opus";
const std::string kMono = "opus_mono_44k.opus";

// What a series of decode calls produced.
struct Decoded {
  std::vector<int16_t> pcm;
  int32_t last = PluginDecodeMore;  // the answer that ended the series
  bool wholeFrames = true;          // every call filled whole frames within its block
};

class OpusPlugin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    library_ = dlopen(QV_OPUS_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    auto get = reinterpret_cast<MapGetDecoderFunction>(dlsym(library_, DECODER_EXPORT_NAME));
    ASSERT_NE(get, nullptr);
    table_ = get();
    table_->init();
    auto patterns =
        reinterpret_cast<MapGetFilePatternsFunction>(dlsym(library_, DECODER_PATTERNS_EXPORT_NAME));
    ASSERT_NE(patterns, nullptr);
    EXPECT_EQ(std::u16string(patterns()), u"*.opus");
  }
  static void TearDownTestSuite() {
    if (table_) table_->deinit();
    if (library_) dlclose(library_);
  }
  void SetUp() override { ASSERT_NE(table_, nullptr); }
  void TearDown() override {
    if (table_) table_->close();
  }

  bool open(const std::string& path, PluginTrackInfo& info) {
    info = PluginTrackInfo{};
    return table_->openFile(util::fromUtf8(path).c_str(), &info) != 0;
  }

  // Calls decode with blocks of blockBytes until it answers something other
  // than "more" or maxCalls have gone.
  Decoded decode(uint32_t blockBytes, int channels, int maxCalls = 1000000) {
    Decoded out;
    const uint32_t frameBytes = 2 * static_cast<uint32_t>(channels);
    for (int call = 0; call < maxCalls && out.last == PluginDecodeMore; ++call) {
      std::vector<uint8_t> block(blockBytes);  // exactly the size, for the address checks
      OutputBlockHeader header{block.data(), blockBytes, 0};
      out.last = table_->decode(&header);
      if (header.filled > blockBytes || header.filled % frameBytes != 0) out.wholeFrames = false;
      std::vector<uint8_t> bytes(block.begin(),
                                 block.begin() + std::min(header.filled, blockBytes));
      std::vector<int16_t> samples = samples16(bytes);
      out.pcm.insert(out.pcm.end(), samples.begin(), samples.end());
    }
    return out;
  }

  static inline void* library_ = nullptr;
  static inline DecoderInterface* table_ = nullptr;
  TempFolder folder_;
};

std::vector<uint8_t> fixtureBytes(const std::string& name) {
  return readFileBytes(fixturePath(name));
}

TEST_F(OpusPlugin, TakesOggOpusByItsContentAndNothingElse) {
  struct Case {
    std::string name;  // written into the folder
    std::vector<uint8_t> bytes;
    bool accepted;
    int32_t channels, durationMs;
  };
  const std::vector<uint8_t> stereo = fixtureBytes(kStereo);
  const std::vector<size_t> pages = oggPageOffsets(stereo);
  ASSERT_GT(pages.size(), 3u);
  const std::vector<Case> cases = {
      {"stereo.opus", stereo, true, 2, 3000},
      {"mono.opus", fixtureBytes(kMono), true, 1, 2000},
      {"surround.opus", fixtureBytes("opus_surround51_48k.opus"), true, 2, 1000},
      {"\xE9t\xE9.ogg", stereo, true, 2, 3000},  // a name that is not UTF-8, and not *.opus
      {"vorbis.opus", fixtureBytes("ogg_stereo_44k.ogg"), false, 0, 0},
      {"flac_in_ogg.opus", fixtureBytes("ogg_flac_8k.oga"), false, 0, 0},
      {"flac.opus", fixtureBytes("flac_16bit_stereo_44k.flac"), false, 0, 0},
      {"mp3.opus", fixtureBytes("mp3_mono_44k.mp3"), false, 0, 0},
      {"wav.opus", fixtureBytes("wav_pcm16_stereo_8k.wav"), false, 0, 0},
      {"empty.opus", {}, false, 0, 0},
      {"head_cut.opus", {stereo.begin(), stereo.begin() + 30}, false, 0, 0},
      {"headers_only.opus", {stereo.begin(), stereo.begin() + pages[2]}, false, 0, 0},
      {"no_head.opus", withoutOggPage(stereo, 0), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.path() + c.name;
    writeBytes(path, c.bytes);
    PluginTrackInfo info;
    ASSERT_EQ(open(path, info), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.sampleRate, 48000);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_EQ(info.durationMs, c.durationMs);
    EXPECT_EQ(info.bitrate, plainOpRead(path, c.channels).bitrate / 1000);
  }
  PluginTrackInfo info;
  EXPECT_FALSE(open(folder_.path() + "missing.opus", info));
  EXPECT_TRUE(open(fixturePath(kStereo), info));  // a refusal leaves nothing behind
}

TEST_F(OpusPlugin, BlocksOfAnySizeHoldWholeFramesOfThePlainDecoding) {
  struct Case {
    std::string file;
    int channels;
    uint32_t blockBytes;
  };
  const Case cases[] = {{kStereo, 2, 4},        {kStereo, 2, 1003}, {kStereo, 2, 4096},
                        {kStereo, 2, 1u << 20}, {kMono, 1, 2},      {kMono, 1, 23041}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " in blocks of " + std::to_string(c.blockBytes));
    const PlainOpusDecode plain = plainOpRead(fixturePath(c.file), c.channels);
    PluginTrackInfo info;
    ASSERT_TRUE(open(fixturePath(c.file), info));
    ASSERT_TRUE(table_->start());
    Decoded got = decode(c.blockBytes, c.channels);
    EXPECT_EQ(got.last, PluginDecodeEnd);
    EXPECT_TRUE(got.wholeFrames);
    EXPECT_TRUE(got.pcm == plain.samples);
    // At the end it stays at the end.
    EXPECT_EQ(decode(c.blockBytes, c.channels, 1).last, PluginDecodeEnd);
  }
  // A block too small for one stereo frame gets nothing.
  PluginTrackInfo info;
  ASSERT_TRUE(open(fixturePath(kStereo), info));
  Decoded tiny = decode(3, 2, 5);
  EXPECT_EQ(tiny.last, PluginDecodeMore);
  EXPECT_TRUE(tiny.pcm.empty());
  EXPECT_TRUE(tiny.wholeFrames);
}

TEST_F(OpusPlugin, SeeksInsideTheFileOnlyAndPlaysOnWhereItWasWhenRefused) {
  const PlainOpusDecode plain = plainOpRead(fixturePath(kStereo), 2);
  PluginTrackInfo info;
  ASSERT_TRUE(open(fixturePath(kStereo), info));
  ASSERT_TRUE(table_->start());
  Decoded first = decode(4800 * 4, 2, 3);  // 300 ms
  for (int32_t ms : {-1, 3001, 5000, INT32_MAX}) EXPECT_EQ(table_->seek(ms), -1) << ms;
  Decoded rest = decode(4800 * 4, 2);
  first.pcm.insert(first.pcm.end(), rest.pcm.begin(), rest.pcm.end());
  EXPECT_TRUE(first.pcm == plain.samples);

  // After the end, a seek and a new start play from the position asked.
  ASSERT_EQ(rest.last, PluginDecodeEnd);
  EXPECT_EQ(table_->seek(2500), 2500);
  ASSERT_TRUE(table_->start());
  EXPECT_EQ(decode(4096, 2).pcm.size(), plain.samples.size() - 2 * 120000);
}

TEST_F(OpusPlugin, RewindPlaysTheWholeFileAgain) {
  const PlainOpusDecode plain = plainOpRead(fixturePath(kMono), 1);
  PluginTrackInfo info;
  ASSERT_TRUE(open(fixturePath(kMono), info));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(table_->start());
    Decoded got = decode(4096, 1);
    EXPECT_EQ(got.last, PluginDecodeEnd);
    ASSERT_EQ(got.pcm.size(), plain.samples.size());
    double sum = 0;  // the dither goes on from where the first run left it
    for (size_t i = 0; i < got.pcm.size(); ++i) sum += std::pow(got.pcm[i] - plain.samples[i], 2);
    EXPECT_LT(std::sqrt(sum / static_cast<double>(got.pcm.size())), 8.0);
    table_->rewind();
  }
}

// Damage libopusfile can read past (a lost page, one that fails its checksum,
// a file cut short) plays on to the end of what is there, and ends the run
// normally.
TEST_F(OpusPlugin, DamagedFilesPlayWhatLibopusfileCanDecode) {
  const std::vector<uint8_t> good = fixtureBytes(kStereo);
  const std::vector<size_t> pages = oggPageOffsets(good);
  std::vector<uint8_t> scrambled = good;
  for (size_t i = pages[12] + 60; i < pages[12] + 90; ++i) scrambled[i] ^= 0x5A;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int holes;  // what the plain decoding meets
  };
  const Case cases[] = {
      {"page_lost.opus", withoutOggPage(good, 15), 1},
      {"pages_lost.opus", withoutOggPage(withoutOggPage(good, 20), 5), 2},
      {"page_scrambled.opus", scrambled, 1},
      {"cut.opus",
       {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * 6 / 10)},
       0},
  };
  const size_t whole = plainOpRead(fixturePath(kStereo), 2).samples.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.path() + c.name;
    writeBytes(path, c.bytes);
    const PlainOpusDecode plain = plainOpRead(path, 2, true);
    ASSERT_EQ(plain.holes, c.holes);
    ASSERT_EQ(plain.lastRead, 0);
    ASSERT_LT(plain.samples.size(), whole);
    PluginTrackInfo info;
    ASSERT_TRUE(open(path, info));
    ASSERT_TRUE(table_->start());
    Decoded got = decode(4096, 2);
    EXPECT_EQ(got.last, PluginDecodeEnd);
    EXPECT_TRUE(got.pcm == plain.samples);
  }
}

}  // namespace
}  // namespace qv::test

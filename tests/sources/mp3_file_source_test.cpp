// MPEG audio files through the Player: recognition, length, PCM, seeking and
// damaged input.

#include "sources/mp3_file_source.h"

#include <gtest/gtest.h>

#include <fstream>

#include "mp3_test_support.h"
#include "sources/mp3_frame_search.h"
#include "sources/standard_sources.h"
#include "support/fixtures.h"
#include "support/mp3_tag_bytes.h"
#include "support/offline_run.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::sources {
namespace {

using qv::test::Bytes;
using qv::test::fixturePath;

qv::test::OfflineRun play(const std::string& path, qv::test::OfflineRunOptions options = {}) {
  return qv::test::runOffline(path, makeStandardSources({}), options);
}

TEST(Mp3FileSource, OpenReportsFormatAndLength) {
  // Without a frame count in a Xing or VBRI tag, the length is the bytes from
  // the first audio frame on over that frame's length, in whole frames; what a
  // LAME tag says the encoder added, and libmad's delay of 529, are not counted.
  // The frame counts and lengths are the fixtures' own (tests/fixtures/README.md).
  struct Case {
    std::string file;
    int32_t version, layer, channels, rate, samplesPerFrame;
    int64_t totalSamples;
  };
  const Case cases[] = {
      {"mp3_cbr128_stereo_44k.mp3", 1, 3, 2, 44100, 1152, 40 * 1152},  // 16718 B, 417 B frames
      // 40 frames, 576 samples of delay and 1404 of padding.
      {"mp3_vbr_xing_44k.mp3", 1, 3, 2, 44100, 1152, 44100},
      {"mp3_sweep_lame_cbr_44k.mp3", 1, 3, 1, 44100, 1152, 44100},
      // Count 0: no length; the 5750 B behind the tag's frame over its 417 B,
      // less the delays in front (the padding is cut only where the count is known).
      {"mp3_xing_zero_frames.mp3", 1, 3, 2, 44100, 1152, 13 * 1152 - 576 - 529},
      {"mp3_vbri_44k.mp3", 1, 3, 2, 44100, 1152, 10 * 1152},
      // VBRI sits 32 bytes behind the header, not behind the shorter side information.
      {"mp3_vbri_mono_44k.mp3", 1, 3, 1, 44100, 1152, 10 * 1152},
      {"mp3_vbri_mpeg25_8k.mp3", 3, 3, 1, 8000, 576, 10 * 576},
      {"mp3_mpeg2_22k.mp3", 2, 3, 2, 22050, 576, 25 * 576},   // 5224 B, 208 B frames
      {"mp3_mpeg25_8k.mp3", 3, 3, 1, 8000, 576, 16 * 576},    // 2304 B, 144 B frames
      {"mp3_mono_44k.mp3", 1, 3, 1, 44100, 1152, 21 * 1152},  // 4388 B, 208 B frames
      {"mp2_silence_44k.mp2", 1, 2, 2, 44100, 1152, 20 * 1152},
      {"mp1_silence_44k.mp1", 1, 1, 1, 44100, 384, 40 * 384},
      // The mono file behind a 610-byte tag.
      {"mp3_id3v2_false_sync.mp3", 1, 3, 1, 44100, 1152, 21 * 1152},
      // The tag holds a consistent MPEG-2.5 frame pair; it is skipped whole.
      {"mp3_id3v2_frame_pair.mp3", 1, 3, 2, 44100, 1152, 40 * 1152},
      // The mono file behind 70 bytes of RIFF header.
      {"mp3_in_riff_wave.wav", 1, 3, 1, 44100, 1152, 21 * 1152},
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
    EXPECT_EQ(run.totalSamples, c.totalSamples);
  }
}

// The source's PCM is a plain libmad loop's over the audio frames with libmad's guard bytes
// behind the last (so it plays too), cut to what an encoder's tag says is music: `first` and
// `frames` per channel, all of it when frames is 0.
TEST(Mp3FileSource, PcmEqualsAPlainLibmadLoop) {
  struct Case {
    std::string file;
    size_t infoFrameBytes;  // the tag's frame in front, not audio
    size_t first, frames;
    size_t decodedFrames;  // MPEG frames of audio, walked by tests/fixtures/make_mp3_fixtures.sh
  };
  const Case cases[] = {
      {"mp3_cbr128_stereo_44k.mp3", 0, 0, 0, 40},
      {"mp3_mpeg2_22k.mp3", 0, 0, 0, 25},
      {"mp3_mono_44k.mp3", 0, 0, 0, 21},
      {"mp3_mpeg25_8k.mp3", 0, 0, 0, 16},
      // LAME's delay 576 and libmad's 529 in front, 1404 - 529 of padding behind.
      {"mp3_vbr_xing_44k.mp3", 417, 1105, 44100, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto run = play(fixturePath(c.file));
    ASSERT_TRUE(run.opened);
    const Bytes bytes = test::readFixture(c.file);
    Bytes audio(bytes.begin() + static_cast<ptrdiff_t>(c.infoFrameBytes), bytes.end());
    audio.resize(audio.size() + 8, 0);
    auto decoded = test::plainLibmadDecode(audio);
    const auto channels = static_cast<size_t>(run.info.channels);
    ASSERT_EQ(decoded.size(), c.decodedFrames * run.info.samplesPerFrame * channels);
    const size_t frames = c.frames == 0 ? decoded.size() / channels : c.frames;
    std::vector<int16_t> expected(
        decoded.begin() + static_cast<ptrdiff_t>(c.first * channels),
        decoded.begin() + static_cast<ptrdiff_t>((c.first + frames) * channels));
    EXPECT_EQ(qv::test::samples16(run.pcm), expected);
    EXPECT_EQ(run.totalSamples, frames);
  }
}

// The lag (within +-maxLag) at which b best matches a.
int bestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int maxLag) {
  int best = 0;
  double bestSum = -1e300;
  for (int lag = -maxLag; lag <= maxLag; ++lag) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      const int64_t j = static_cast<int64_t>(i) + lag;
      if (j >= 0 && j < static_cast<int64_t>(b.size())) sum += static_cast<double>(a[i]) * b[j];
    }
    if (sum > bestSum) bestSum = sum, best = lag;
  }
  return best;
}

// A 1 s sweep through LAME comes back as 44100 samples that line up with the sweep.
TEST(Mp3FileSource, LameFilesPlayTheMusicAlone) {
  const auto sweep = qv::test::samples16(test::readFixture("mp3_sweep_44k.raw"));
  ASSERT_EQ(sweep.size(), 44100u);
  for (const char* name : {"mp3_sweep_lame_cbr_44k.mp3", "mp3_sweep_lame_vbr_44k.mp3"}) {
    SCOPED_TRACE(name);
    auto run = play(fixturePath(name));
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.totalSamples, 44100u);
    const auto pcm = qv::test::samples16(run.pcm);
    EXPECT_EQ(pcm.size(), 44100u);
    EXPECT_EQ(bestLag(sweep, pcm, 1500), 0);
  }
}

// From the frame that holds the target on, a seek plays what a decode from the start gives
// there: the frames in front that refill libmad's bit reservoir are decoded and not played.
TEST(Mp3FileSource, SeekStartsAtTheFrameFoundBehindTheEstimatedOffset) {
  struct Case {
    std::string file;
    int32_t ms;
    size_t frame;  // that holds the sample played at ms
  };
  const Case cases[] = {
      {"mp3_cbr128_stereo_44k.mp3", 500, 19},  // sample 22050 of 1152-sample frames
      {"mp3_cbr128_stereo_44k.mp3", 30, 1},    // too early for every frame in front
      // Sample 22050 played is 22050 + 576 + 529 decoded: frame 20, played from 23040 - 1105.
      {"mp3_sweep_lame_cbr_44k.mp3", 500, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.ms));
    const auto whole = play(fixturePath(c.file));
    qv::test::OfflineRunOptions options;
    options.seekMs = c.ms;
    auto run = play(fixturePath(c.file), options);
    ASSERT_TRUE(run.opened);
    const auto all = qv::test::samples16(whole.pcm);
    const auto channels = static_cast<size_t>(run.info.channels);
    const size_t first = (c.frame * 1152 - (whole.totalSamples == 44100 ? 1105 : 0)) * channels;
    ASSERT_LT(first, all.size());
    EXPECT_EQ(qv::test::samples16(run.pcm),
              std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(first), all.end()));
  }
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

// Free format (bit-rate index 0) gives no frame length in the header: such a
// stream is refused, also behind an ID3v2 tag that makes it look like MP3.
TEST(Mp3FileSource, FreeFormatStreamsAreRefused) {
  qv::test::TempFolder folder;
  const Bytes free = test::readFixture("mp3_free_format_100k_44k.mp3");
  Bytes tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10};
  tagged.resize(20, 0);
  tagged.insert(tagged.end(), free.begin(), free.end());
  for (const auto& [name, bytes] : {std::pair{"free.mp3", free}, std::pair{"tagged.mp3", tagged}}) {
    SCOPED_TRACE(name);
    const std::string path = folder.path() + name;
    qv::test::writeBytes(path, bytes);
    EXPECT_FALSE(play(path).opened);
  }
}

// Damaged input never crashes or hangs: open refuses, or the run ends in time
// with what its frames hold.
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
  // The second frame is padded to 418 bytes.
  std::vector<uint8_t> twoFrames(cbr.begin(), cbr.begin() + 835);
  std::vector<uint8_t> secondCut(cbr.begin(), cbr.begin() + 834);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    bool opens;
    size_t frames;  // sample frames played when it opens
  };
  const Case cases[] = {
      {"empty", {}, false, 0},
      {"garbage", garbage, false, 0},
      {"syncs", syncs, false, 0},
      {"tagonly", tagOnly, false, 0},
      {"flipped", flipped, true, 29 * 1152},  // the frames libmad still decodes
      // The second frame is the file's last; the guard bytes libmad needs behind it are added.
      {"twoframes", twoFrames, true, 2 * 1152},
      // A frame cut short is not played, guard or not.
      {"secondcut", secondCut, true, 1152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder.path() + c.name + ".mp3";
    qv::test::writeBytes(path, c.bytes);
    auto run = play(path);
    ASSERT_EQ(run.opened, c.opens);
    if (!run.opened) continue;
    EXPECT_TRUE(run.ended);
    EXPECT_FALSE(run.failed);
    ASSERT_GT(run.info.channels, 0);
    EXPECT_EQ(run.pcm.size(), c.frames * 2 * static_cast<size_t>(run.info.channels));
  }
}

// The PCM from byte `from` on, starting at the frame found there, as a plain libmad loop decodes
// it with libmad's guard bytes behind the data.
std::vector<int16_t> decodedFrom(const Bytes& bytes, size_t from) {
  while (from + 4 <= bytes.size() && !isPlausibleFrameHeader(bytes.data() + from)) ++from;
  Bytes tail(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end());
  tail.resize(tail.size() + 8, 0);
  return test::plainLibmadDecode(tail);
}

// Tags in front of and behind the stream are neither counted as audio nor sought into: length,
// average frame length and seek offsets are those of the stream alone.
TEST(Mp3FileSource, TagsAroundTheStreamAreNotAudio) {
  using namespace qv::test;
  const Bytes cbr = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  const Bytes vbr = test::readFixture("mp3_vbr_xing_44k.mp3");
  struct Case {
    std::string what;
    Bytes front;
    const Bytes& stream;
    Bytes back;
  };
  const Case cases[] = {
      {"500 KB picture in ID3v2", id3v2Tag(500000), cbr, {}},
      {"ID3v2.4 with a footer", id3v2Tag(3000, 4, true), cbr, {}},
      {"two ID3v2 tags", joined({id3v2Tag(700), id3v2Tag(2000)}), cbr, {}},
      {"ID3v1 behind a Xing stream", {}, vbr, id3v1Tag()},
      {"APE with a header, then ID3v1", {}, cbr, joined({apeTag(5000, true), id3v1Tag()})},
      {"APE without a header", {}, cbr, apeTag(3000, false)},
      {"everything", id3v2Tag(20000), cbr, joined({apeTag(900, true), id3v1Tag()})},
  };
  qv::test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = joined({c.front, c.stream, c.back});
    const std::string path = folder.path() + "tagged.mp3";
    writeBytes(path, bytes);
    const std::string bare = folder.path() + "bare.mp3";
    writeBytes(bare, c.stream);
    auto alone = play(bare);
    auto run = play(path);
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.info, alone.info);
    EXPECT_EQ(run.totalSamples, alone.totalSamples);
    if (&c.stream != &cbr) {
      // The Xing stream plays cut to its LAME tag's edges, as the bare stream does.
      EXPECT_EQ(run.pcm, alone.pcm);
      continue;
    }
    EXPECT_EQ(qv::test::samples16(run.pcm), decodedFrom(bytes, c.front.size()));
    // 500 ms is frame 19 of 417 bytes, counted from the first frame; it plays as from the start.
    qv::test::OfflineRunOptions options;
    options.seekMs = 500;
    auto sought = play(path, options);
    const auto all = decodedFrom(bytes, c.front.size());
    EXPECT_EQ(qv::test::samples16(sought.pcm),
              std::vector<int16_t>(all.begin() + 19 * 1152 * 2, all.end()));
  }
}

// Where no LAME tag says what the encoder added, an iTunes comment in the ID3v2 tag does; files
// with neither keep every decoded sample (PcmEqualsAPlainLibmadLoop).
TEST(Mp3FileSource, AnItunesCommentCutsTheEncodersEdges) {
  using namespace qv::test;
  const Bytes cbr = test::readFixture("mp3_cbr128_stereo_44k.mp3");  // 40 frames
  struct Case {
    std::string what;
    Bytes tag;
    size_t first, frames;
  };
  const Case cases[] = {
      {"length given", itunesGaplessTag(576, 1404, 44100), 1105, 44100},
      // No length and no frame count: only the front is cut, nothing says where the end is.
      {"length 0", itunesGaplessTag(1000, 2000, 0), 1529, 46080 - 1529},
  };
  qv::test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = joined({c.tag, cbr});
    const std::string path = folder.path() + "itunes.mp3";
    writeBytes(path, bytes);
    auto run = play(path);
    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run.totalSamples, c.frames);
    const auto all = decodedFrom(bytes, c.tag.size());
    ASSERT_EQ(all.size(), 46080u * 2);
    EXPECT_EQ(qv::test::samples16(run.pcm),
              std::vector<int16_t>(all.begin() + static_cast<ptrdiff_t>(c.first * 2),
                                   all.begin() + static_cast<ptrdiff_t>((c.first + c.frames) * 2)));
  }
}

// Seeks on a stopped Player one after the other, then one run; what reached the device.
struct SeekSequence {
  std::vector<bool> accepted;
  int32_t positionBeforePlay = -1;
  std::vector<int16_t> pcm;
};

SeekSequence seekThenPlay(const std::string& path, const std::vector<int32_t>& seeks) {
  qv::test::OfflineRunOptions options;
  options.seeksBeforePlay = seeks;
  const auto run = play(path, options);
  SeekSequence out;
  out.accepted = run.seeksAccepted;
  out.positionBeforePlay = run.positionBeforePlay;
  out.pcm = qv::test::samples16(run.pcm);
  return out;
}

// A seek that finds no frame behind its offset (silence padding) is refused and leaves the file
// where it was: the next play starts where it would have started without it.
TEST(Mp3FileSource, ARefusedSeekChangesNothing) {
  const Bytes cbr = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  Bytes padded = cbr;
  padded.resize(cbr.size() + 300000, 0);
  qv::test::TempFolder folder;
  const std::string path = folder.path() + "padded.mp3";
  qv::test::writeBytes(path, padded);
  struct Case {
    std::vector<int32_t> seeks;
    std::vector<bool> accepted;
    int32_t position;  // ms, before play
    size_t playFrom;   // frame the run plays from (500 ms is in frame 19)
  };
  const Case cases[] = {
      {{10000}, {false}, 0, 0},
      {{500, 10000}, {true, false}, 500, 19},
      {{10000, 15000, 500}, {false, false, true}, 500, 19},
  };
  const auto all = decodedFrom(padded, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seeks.size());
    auto run = seekThenPlay(path, c.seeks);
    EXPECT_EQ(run.accepted, c.accepted);
    EXPECT_EQ(run.positionBeforePlay, c.position);
    EXPECT_EQ(run.pcm, std::vector<int16_t>(
                           all.begin() + static_cast<ptrdiff_t>(c.playFrom * 1152 * 2), all.end()));
  }
}

// Frames whose channel count differs from the first frame's are played on the first frame's
// output: a single channel doubled, two averaged; every frame keeps its length in samples.
// Frames of another rate belong to another stream and are passed over, never played at the
// wrong speed.
TEST(Mp3FileSource, FramesOfAnotherFormatKeepTheFirstFramesOutput) {
  const Bytes monoThenStereo = test::readFixture("mp3_mono_then_stereo_44k.mp3");
  const Bytes stereoThenMono = test::readFixture("mp3_stereo_then_mono_44k.mp3");
  const Bytes cbr = test::readFixture("mp3_cbr128_stereo_44k.mp3");
  const Bytes halfRate = test::readFixture("mp3_mpeg2_22k.mp3");
  struct Case {
    std::string what;
    Bytes bytes;
    int32_t channels;
    size_t frames;  // of 1152 samples, the file's very last frame among them
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {"21 mono frames, then 40 stereo", monoThenStereo, 1, 21 + 40,
       test::plainLibmadDecode(qv::test::joined({monoThenStereo, Bytes(8, 0)}), 1)},
      {"40 stereo frames, then 21 mono", stereoThenMono, 2, 40 + 21,
       test::plainLibmadDecode(qv::test::joined({stereoThenMono, Bytes(8, 0)}), 2)},
      {"44.1 kHz, then 22.05 kHz", qv::test::joined({cbr, halfRate}), 2, 40,
       test::plainLibmadDecode(qv::test::joined({cbr, Bytes(8, 0)}))},
  };
  qv::test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.path() + "switching.mp3";
    qv::test::writeBytes(path, c.bytes);
    auto run = play(path);
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.info.channels, c.channels);
    auto pcm = qv::test::samples16(run.pcm);
    EXPECT_EQ(pcm.size(), c.frames * 1152 * static_cast<size_t>(c.channels));
    EXPECT_EQ(pcm, c.expected);
  }
}

}  // namespace
}  // namespace qv::sources

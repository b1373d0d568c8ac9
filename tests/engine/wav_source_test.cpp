// WAV files through a real Player on the offline device: PCM and compressed
// decode loops, lengths, seeking, the preamplifier, short files and refusals.

#include "engine/wav_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "support/fixtures.h"
#include "support/le_bytes.h"
#include "support/offline_run.h"
#include "support/player_harness.h"
#include "support/reference_gain.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::engine {
namespace {

using test::Bytes;
using test::fixturePath;

SourceFactory wavOnly() {
  return [] {
    std::vector<std::unique_ptr<Source>> sources;
    sources.push_back(std::make_unique<WavSource>());
    return sources;
  };
}

test::OfflineRun play(const std::string& path, test::OfflineRunOptions options = {}) {
  return test::runOffline(path, wavOnly(), options);
}

test::OfflineRun playFrom(const std::string& path, int32_t seekMs) {
  test::OfflineRunOptions options;
  options.seekMs = seekMs;
  return play(path, options);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes reference(const std::string& name) {
  return readFile(fixturePath(name));
}

// A compressed fixture's 16-bit reference as far as its "fact" count: FFmpeg
// decodes the last block to its end, and the rest of it is the encoder's padding.
Bytes referenceUpToFact(const std::string& name, uint32_t factSamples, int32_t channels) {
  Bytes pcm = reference(name);
  pcm.resize(std::min(pcm.size(), size_t{factSamples} * static_cast<size_t>(channels) * 2));
  return pcm;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

using test::put16;
using test::put32;

// A 44-byte RIFF WAVE header in front of data.
Bytes wavFile(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t align,
              const Bytes& data) {
  Bytes b{'R', 'I', 'F', 'F'};
  put32(b, static_cast<uint32_t>(36 + data.size()));
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  put32(b, 16);
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * align);
  put16(b, align);
  put16(b, bits);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

int maxDifference(const Bytes& a, const Bytes& b) {
  auto x = test::samples16(a), y = test::samples16(b);
  int worst = 0;
  for (size_t i = 0; i < std::min(x.size(), y.size()); ++i)
    worst = std::max(worst, std::abs(int{x[i]} - int{y[i]}));
  return worst;
}

TEST(WavSource, PcmFilesPlayTheirOwnSamples) {
  struct Case {
    std::string file, raw;
    int32_t channels, rate;
    uint32_t bits;
    size_t rawBytes = 0;  // 0: all of the reference
  };
  const Case cases[] = {
      {"wav_pcm8_mono_11k.wav", "wav_pcm8_mono_11k.raw", 1, 11025, 8},
      {"wav_pcm16_mono_22k.wav", "wav_pcm16_mono_22k.raw", 1, 22050, 16},
      {"wav_pcm16_stereo_8k.wav", "wav_pcm16_stereo_8k.raw", 2, 8000, 16},
      {"wav_pcm16_stereo_44k.wav", "wav_pcm16_stereo_44k.raw", 2, 44100, 16},
      {"wav_pcm16_list_chunk.wav", "wav_pcm16_mono_22k.raw", 1, 22050, 16},
      {"wav_pcm16_cut.wav", "wav_pcm16_stereo_8k.raw", 2, 8000, 16, 3000},  // claims 16000 bytes
      {"wav_pcm16_list_data_text.wav", "wav_pcm16_mono_22k.raw", 1, 22050, 16},
      {"wav_pcm16_odd_chunk_padded.wav", "wav_pcm16_stereo_8k.raw", 2, 8000, 16},
      {"wav_pcm24_stereo_11k.wav", "wav_pcm24_stereo_11k.raw", 2, 11025, 24},
      {"wav_pcm32_mono_8k.wav", "wav_pcm32_mono_8k.raw", 1, 8000, 32},
      {"wav_rf64_pcm16_stereo_8k.wav", "wav_pcm16_stereo_8k.raw", 2, 8000, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes expected = reference(c.raw);
    if (c.rawBytes) expected.resize(c.rawBytes);
    auto run = play(fixturePath(c.file));
    EXPECT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.kind, SourceKind::Wav);
    EXPECT_EQ(run.info.channels, c.channels);
    EXPECT_EQ(run.info.sampleRate, c.rate);
    EXPECT_EQ(run.totalSamples, expected.size() / (c.bits / 8 * c.channels));
    EXPECT_EQ(run.deviceFormat.bitsPerSample, c.bits);
    EXPECT_EQ(run.pcm, expected);
  }
}

// Frame sizes that do not divide the usual block sizes. The device plays only
// whole frames of a block, as SDL does, so a block that ended mid-frame would
// drop bytes and start the next block in the wrong channel.
TEST(WavSource, BlocksHoldWholeFramesForEveryChannelCount) {
  struct Case {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
  };
  const Case cases[] = {{3, 44100, 16}, {5, 44100, 16}, {6, 48000, 16}, {7, 22050, 16},
                        {3, 8000, 8},   {2, 44100, 24}, {1, 8000, 24},  {5, 11025, 32}};
  test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.channels << " channels, " << c.rate << " Hz, " << c.bits << " bits");
    const uint16_t frameBytes = static_cast<uint16_t>(c.channels * c.bits / 8);
    Bytes data(size_t{frameBytes} * 9000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    const std::string path = folder.path() + "multi.wav";
    writeFile(path, wavFile(1, c.channels, c.rate, c.bits, frameBytes, data));

    test::PlayerHarness h(wavOnly());
    h.autoplay(true);
    ASSERT_TRUE(h.player->open(util::fromUtf8(path)));
    ASSERT_TRUE(h.player->play());
    ASSERT_TRUE(h.waitForState(PlayerState::Stopped));
    EXPECT_EQ(h.takeStates().back(), (test::StateMessage{0, 0}));
    EXPECT_EQ(h.audio.played(), data);
  }
}

TEST(WavSource, CompressedFilesMatchTheirReferences) {
  struct Case {
    std::string name;
    int32_t channels, rate;
    uint32_t totalSamples;  // from the "fact" chunk
  };
  const Case cases[] = {
      {"wav_ima_adpcm_8k", 1, 8000, 4000},
      {"wav_ima_adpcm_stereo_22k", 2, 22050, 6615},
      {"wav_ms_adpcm_8k", 1, 8000, 4000},
      {"wav_ms_adpcm_stereo_22k", 2, 22050, 6615},
      {"wav_ima_adpcm_big_blocks_8k", 1, 8000, 12267},
      {"wav_ima_adpcm_short_last_block_8k", 1, 8000, 10000},  // the data ends inside a block
      {"wav_alaw_8k", 1, 8000, 4000},
      {"wav_ulaw_8k", 1, 8000, 4000},
      {"wav_gsm_8k", 1, 8000, 4000},
      {"wav_float32_8k", 1, 8000, 4000},
      {"wav_extensible_s24_11k", 2, 11025, 2205},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes expected = referenceUpToFact(c.name + ".raw", c.totalSamples, c.channels);
    auto run = play(fixturePath(c.name + ".wav"));
    ASSERT_TRUE(run.opened);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.info.channels, c.channels);
    EXPECT_EQ(run.info.sampleRate, c.rate);
    EXPECT_EQ(run.totalSamples, c.totalSamples);
    ASSERT_EQ(run.pcm.size(), expected.size());
    EXPECT_LE(maxDifference(run.pcm, expected), 1);
  }
}

TEST(WavSource, CompressedLengthWithoutFactIsWholeSeconds) {
  test::TempFolder folder;
  std::string path = folder.path() + "alaw.wav";
  writeFile(path, wavFile(6, 1, 8000, 8, 1, Bytes(23200, 0xD5)));  // 2.9 s of A-law
  auto run = play(path);
  ASSERT_TRUE(run.opened);
  EXPECT_EQ(run.totalSamples, 16000u);
  EXPECT_EQ(run.pcm.size(), 2 * 23200u);  // every byte still plays
}

// 10 s of 16-bit stereo at 44100 Hz whose every sample frame differs.
Bytes tenSecondsStereo() {
  Bytes data;
  data.reserve(1764000);
  for (uint32_t frame = 0; frame < 441000; ++frame) {
    put16(data, static_cast<uint16_t>(frame * 7));
    put16(data, static_cast<uint16_t>(frame >> 3));
  }
  return data;
}

TEST(WavSource, SeekLandsOnTheTargetSampleFrame) {
  test::TempFolder folder;
  std::string path = folder.path() + "ten.wav";
  Bytes data = tenSecondsStereo();
  writeFile(path, wavFile(1, 2, 44100, 16, 4, data));

  auto player = Player::create({platform::makeOfflineAudioBackend({}), wavOnly()});
  ASSERT_TRUE(player->open(util::fromUtf8(path)));
  EXPECT_EQ(player->totalSamples(), 441000u);
  EXPECT_EQ(player->duration(), 10000);
  ASSERT_TRUE(player->seek(2500));
  EXPECT_EQ(player->position(), 2500);  // sample 110250
  player.reset();

  auto run = playFrom(path, 2500);
  EXPECT_FALSE(run.failed);
  EXPECT_EQ(run.pcm, Bytes(data.begin() + 441000, data.end()));
}

TEST(WavSource, CompressedSeekLandsOnABlockBoundary) {
  struct Case {
    std::string name;
    size_t blockPcmBytes;
    size_t blocksSkipped;  // average bytes per second x 0.25 s, lowered to a block
  };
  const Case cases[] = {
      {"wav_ima_adpcm_8k", 1010, 3},  // 4055 B/s: 1013 bytes -> 768
      {"wav_ms_adpcm_8k", 1000, 4},   // 4096 B/s: 1024 bytes -> 1024
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes expected = referenceUpToFact(c.name + ".raw", 4000, 1);  // both 0.5 s at 8000 Hz
    auto run = playFrom(fixturePath(c.name + ".wav"), 250);
    EXPECT_FALSE(run.failed);
    EXPECT_EQ(run.pcm, Bytes(expected.begin() +
                                 static_cast<std::ptrdiff_t>(c.blockPcmBytes * c.blocksSkipped),
                             expected.end()));
  }
}

TEST(WavSource, PreampScalesEveryLoop) {
  test::OfflineRunOptions options;
  options.equalizer = EqualizerSettings{};
  options.equalizer->enabled = 1;
  options.equalizer->preamp = 62;  // gain 25/256
  struct Case {
    const char* name;
    uint32_t bits;
    uint32_t factSamples;  // 0: plain PCM, the whole reference
  };
  const Case cases[] = {{"wav_pcm16_stereo_8k", 16, 0},
                        {"wav_pcm8_mono_11k", 8, 0},
                        {"wav_ima_adpcm_8k", 16, 4000},
                        {"wav_pcm24_stereo_11k", 24, 0},
                        {"wav_pcm32_mono_8k", 32, 0}};
  for (auto [name, bits, factSamples] : cases) {
    SCOPED_TRACE(name);
    auto run = play(fixturePath(std::string(name) + ".wav"), options);
    Bytes expected = factSamples ? referenceUpToFact(std::string(name) + ".raw", factSamples, 1)
                                 : reference(std::string(name) + ".raw");
    test::referenceGain(expected, bits, 25);
    EXPECT_EQ(run.pcm, expected);
  }
}

// Plays through one Player and keeps what reached the device, run by run.
class WavPlayer {
 public:
  // Plays to the end; the PCM of this run, or nothing when the run failed.
  // A run that does not end fails the test.
  std::optional<Bytes> playToEnd() {
    offline.dropMessages();
    if (!player->play()) return std::nullopt;
    bool failed = false;
    if (!offline.waitForState(PlayerState::Stopped, &failed, 10000) || failed) return std::nullopt;
    return offline.takePcm();
  }

  test::OfflinePlayer offline{wavOnly()};
  engine::Player* const player = &*offline;
};

// A file that loses its end while open (a read of 0 bytes before the data
// ends) plays what it still has and ends normally. The read comes in a block
// the run has filled before: none of its old content is played.
TEST(WavSource, FileShorterThanItsHeaderEndsNormally) {
  test::TempFolder folder;
  Bytes data;
  for (uint32_t frame = 0; frame < 24000; ++frame) put32(data, frame * 2654435761u);
  std::string full = folder.path() + "full.wav";
  std::string shrinking = folder.path() + "shrinking.wav";
  writeFile(full, wavFile(1, 2, 8000, 16, 4, data));  // 3 s, 24 blocks of 4096 bytes
  writeFile(shrinking, wavFile(1, 2, 8000, 16, 4, data));

  WavPlayer wav;
  ASSERT_TRUE(wav.player->open(util::fromUtf8(full)));
  EXPECT_EQ(wav.playToEnd(), data);
  EXPECT_EQ(wav.playToEnd(), data);  // rewound at the end of the run

  ASSERT_TRUE(wav.player->open(util::fromUtf8(shrinking)));
  std::filesystem::resize_file(shrinking, 44 + 50000);
  EXPECT_EQ(wav.playToEnd(), Bytes(data.begin(), data.begin() + 50000));
}

TEST(WavSource, RefusedFilesAreNotOpened) {
  test::TempFolder folder;
  Bytes pcm(64, 0);
  Bytes noFmt{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Bytes shortFmt = wavFile(1, 2, 8000, 16, 4, pcm);
  shortFmt[16] = 14;  // the format chunk's size
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"not RIFF", Bytes(100, 'x')},
      {"no fmt chunk", noFmt},
      {"short fmt chunk", shortFmt},
      {"block align above 4096", wavFile(2, 1, 8000, 4, 4100, pcm)},
      {"PCM of 12 bits", wavFile(1, 2, 8000, 12, 4, pcm)},
      {"unknown tag", wavFile(0x7777, 1, 8000, 8, 1, pcm)},
  };
  platform::MessageQueue messages;
  auto player = Player::create({platform::makeOfflineAudioBackend({}), wavOnly()});
  for (const auto& c : cases) {
    std::string path = folder.path() + c.name + ".wav";
    writeFile(path, c.bytes);
    EXPECT_FALSE(player->open(util::fromUtf8(path))) << c.name;
    EXPECT_EQ(player->kind(), SourceKind::None) << c.name;
  }
  // MPEG audio in a WAVE file is the MP3 source's; the codec layer has no blocks for it.
  EXPECT_FALSE(player->open(util::fromUtf8(fixturePath("mp3_in_riff_wave.wav"))));
}

}  // namespace
}  // namespace qv::engine

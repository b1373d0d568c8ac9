// The Ogg Vorbis file decoder on its own: what it opens, its answers when not
// open, the minimum room of a read, and seeking by sample.

#include "sources/ogg_file_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "support/fixtures.h"
#include "support/plain_ov_read.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::sources {
namespace {

using qv::test::fixturePath;

std::u16string fixture16(const std::string& name) {
  return util::fromUtf8(fixturePath(name));
}

std::vector<int16_t> toSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return out;
}

size_t openDescriptors() {
  auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

// Reads to the end through a buffer of `room` bytes, on past gaps, which it
// counts; nullopt-like empty on an error.
std::vector<int16_t> readAll(OggFileDecoder& decoder, uint32_t room, uint32_t minimum,
                             OggReadResult& last, int* gaps = nullptr) {
  std::vector<uint8_t> bytes, buffer(room);
  for (;;) {
    uint32_t produced = 0;
    last = decoder.read(buffer.data(), room, produced, minimum);
    if (last == OggReadResult::Gap && gaps) ++*gaps;
    if (last == OggReadResult::Gap) continue;
    if (last != OggReadResult::Decoded) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + produced);
  }
  return toSamples(bytes);
}

TEST(OggFileDecoder, OpensVorbisAndReportsItsFormatAndLength) {
  struct Case {
    const char* file;
    int32_t channels, rate;
    int64_t samples;
  };
  const Case cases[] = {
      {"ogg_mono_8k.ogg", 1, 8000, 8000},    {"ogg_stereo_8k.ogg", 2, 8000, 4000},
      {"ogg_mono_22k.ogg", 1, 22050, 11025}, {"ogg_stereo_22k.ogg", 2, 22050, 11025},
      {"ogg_mono_44k.ogg", 1, 44100, 22050}, {"ogg_stereo_44k.ogg", 2, 44100, 22050},
      {"ogg_mono_48k.ogg", 1, 48000, 24000}, {"ogg_stereo_48k.ogg", 2, 48000, 24000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    OggFileDecoder decoder;
    ASSERT_TRUE(decoder.open(fixture16(c.file)));
    EXPECT_EQ(decoder.length(), c.samples);
    OggStreamInfo info;
    ASSERT_TRUE(decoder.info(info));
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_GT(info.bitrateNominal, 0);
    EXPECT_EQ(decoder.tell(), 0);
  }
}

// Every refusal closes the stream exactly once (the asan build sees a second
// close; the descriptor count a missing one) and leaves the decoder closed.
TEST(OggFileDecoder, RefusesWhatIsNotOggVorbis) {
  qv::test::TempFolder folder;
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder.path() + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return util::fromUtf8(folder.path() + name);
  };
  std::vector<uint8_t> oggHeaderOnly = {'O', 'g', 'g', 'S', 0, 2};
  oggHeaderOnly.resize(200, 0x11);
  std::vector<uint8_t> firstPagesOnly(3000);  // cut inside the setup header page
  std::ifstream(fixturePath("ogg_stereo_44k.ogg"), std::ios::binary)
      .read(reinterpret_cast<char*>(firstPagesOnly.data()), 3000);
  const std::u16string paths[] = {
      u"",
      u"/no/such/file.ogg",
      fixture16("ogg_flac_8k.oga"),
      fixture16("mp3_mono_44k.mp3"),
      write("empty.ogg", {}),
      write("header.ogg", oggHeaderOnly),
      write("cut_in_setup.ogg", firstPagesOnly),
      folder.path16(),  // a folder
  };
  const size_t descriptors = openDescriptors();
  for (const auto& path : paths) {
    SCOPED_TRACE(util::toUtf8(path));
    OggFileDecoder decoder;
    EXPECT_FALSE(decoder.open(path));
    EXPECT_FALSE(decoder.isOpen());
  }
  EXPECT_EQ(openDescriptors(), descriptors);
  // A failed open closes what was open before.
  OggFileDecoder decoder;
  ASSERT_TRUE(decoder.open(fixture16("ogg_mono_8k.ogg")));
  EXPECT_EQ(openDescriptors(), descriptors + 1);
  EXPECT_FALSE(decoder.open(fixture16("ogg_flac_8k.oga")));
  EXPECT_FALSE(decoder.isOpen());
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(OggFileDecoder, AClosedDecoderAnswersAsAMissingHandle) {
  OggFileDecoder decoder;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "never opened" : "closed");
    uint8_t buffer[8192];
    uint32_t produced = 99;
    EXPECT_EQ(decoder.read(buffer, sizeof buffer, produced), OggReadResult::Error);
    EXPECT_EQ(produced, 0u);
    EXPECT_FALSE(decoder.seekToSample(0));
    EXPECT_EQ(decoder.length(), 0);
    EXPECT_EQ(decoder.tell(), 0);
    OggStreamInfo info;
    EXPECT_FALSE(decoder.info(info));
    ASSERT_TRUE(decoder.open(fixture16("ogg_stereo_22k.ogg")));
    decoder.close();
    decoder.close();  // twice is harmless
  }
}

TEST(OggFileDecoder, ReadNeedsTheMinimumRoom) {
  OggFileDecoder decoder;
  ASSERT_TRUE(decoder.open(fixture16("ogg_stereo_44k.ogg")));
  std::vector<uint8_t> buffer(8192, 0xEE);
  uint32_t produced = 99;
  EXPECT_EQ(decoder.read(buffer.data(), 4095, produced), OggReadResult::NoRoom);
  EXPECT_EQ(produced, 0u);
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(decoder.tell(), 0);
  EXPECT_EQ(decoder.read(buffer.data(), 4096, produced), OggReadResult::Decoded);
  EXPECT_GT(produced, 0u);
  EXPECT_LE(produced, 4096u);
  EXPECT_EQ(produced % 4, 0u);
  EXPECT_EQ(decoder.tell(), produced / 4);
  // A smaller minimum lets a small buffer decode, down to one frame; less than
  // a frame is no room at all, never a false end of the stream.
  EXPECT_EQ(decoder.read(buffer.data(), 4, produced, 4), OggReadResult::Decoded);
  EXPECT_EQ(produced, 4u);
  EXPECT_EQ(decoder.read(buffer.data(), 3, produced, 0), OggReadResult::NoRoom);
  EXPECT_EQ(decoder.read(buffer.data(), 0, produced, 0), OggReadResult::NoRoom);
}

TEST(OggFileDecoder, ReadsWhatAPlainOvReadLoopReads) {
  for (const char* name : {"ogg_mono_8k.ogg", "ogg_stereo_48k.ogg"}) {
    SCOPED_TRACE(name);
    auto plain = qv::test::plainOvRead(fixturePath(name));
    ASSERT_TRUE(plain.opened);
    for (uint32_t room : {4096u, 2048u, 6u}) {
      SCOPED_TRACE(room);
      OggFileDecoder decoder;
      ASSERT_TRUE(decoder.open(fixture16(name)));
      OggReadResult last;
      EXPECT_EQ(readAll(decoder, room, std::min(room, 4096u), last), plain.samples);
      EXPECT_EQ(last, OggReadResult::EndOfStream);
      EXPECT_EQ(decoder.tell(), decoder.length());
    }
  }
}

TEST(OggFileDecoder, SeeksToTheSample) {
  const std::string name = "ogg_stereo_44k.ogg";
  auto plain = qv::test::plainOvRead(fixturePath(name));
  ASSERT_TRUE(plain.opened);
  OggFileDecoder decoder;
  ASSERT_TRUE(decoder.open(util::fromUtf8(fixturePath(name))));
  OggReadResult last;
  readAll(decoder, 4096, 4096, last);  // to the end first
  for (int64_t target : {int64_t{11025}, int64_t{1}, int64_t{22049}, int64_t{0}}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(decoder.seekToSample(target));
    EXPECT_EQ(decoder.tell(), target);
    std::vector<int16_t> tail(plain.samples.begin() + target * 2, plain.samples.end());
    EXPECT_EQ(readAll(decoder, 4096, 4096, last), tail);
  }
  // Refused seeks leave the position alone.
  ASSERT_TRUE(decoder.seekToSample(500));
  EXPECT_FALSE(decoder.seekToSample(-1));
  EXPECT_FALSE(decoder.seekToSample(decoder.length() + 1));
  EXPECT_EQ(decoder.tell(), 500);
}

// A lost page is a gap to read past, not an error that ends the stream.
TEST(OggFileDecoder, AGapInTheDataIsReadPast) {
  const std::string name = "ogg_damaged_page.ogg";
  auto plain = qv::test::plainOvRead(fixturePath(name), 0, true);
  ASSERT_EQ(plain.holes, 1);
  OggFileDecoder decoder;
  ASSERT_TRUE(decoder.open(fixture16(name)));
  OggReadResult last;
  int gaps = 0;
  EXPECT_EQ(readAll(decoder, 4096, 4096, last, &gaps), plain.samples);
  EXPECT_EQ(gaps, 1);
  EXPECT_EQ(last, OggReadResult::EndOfStream);
}

// Links are read on the first link's format at any room a read accepts, down
// to frameRoom(): a doubled link never writes past the room it was given (the
// asan build sees it), a link of another rate ends the stream.
TEST(OggFileDecoder, ChainedLinksKeepTheFirstLinksFormat) {
  struct Case {
    const char* file;
    int channels;
    uint32_t frameRoom;
    std::vector<std::string> links;
  };
  const Case cases[] = {
      {"ogg_chain_stereo44k_mono44k.ogg",
       2,
       8,
       {fixturePath("ogg_stereo_44k.ogg"), fixturePath("ogg_mono_44k.ogg")}},
      {"ogg_chain_mono44k_stereo44k.ogg",
       1,
       4,
       {fixturePath("ogg_mono_44k.ogg"), fixturePath("ogg_stereo_44k.ogg")}},
      {"ogg_chain_stereo44k_mono22k.ogg", 2, 4, {fixturePath("ogg_stereo_44k.ogg")}},
      {"ogg_mono_8k.ogg", 1, 2, {fixturePath("ogg_mono_8k.ogg")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto expected = qv::test::plainLinks(c.links, c.channels);
    ASSERT_TRUE(expected.opened);
    OggFileDecoder decoder;
    ASSERT_TRUE(decoder.open(fixture16(c.file)));
    EXPECT_EQ(decoder.frameRoom(), c.frameRoom);
    EXPECT_EQ(decoder.length(), expected.totalSamples);
    for (uint32_t room : {4096u, 2048u, c.frameRoom}) {
      SCOPED_TRACE(room);
      if (room != 4096u) {  // the first pass starts where open left the decoder
        ASSERT_TRUE(decoder.seekToSample(0));
      }
      OggReadResult last;
      EXPECT_EQ(readAll(decoder, room, room, last), expected.samples);
      EXPECT_EQ(last, OggReadResult::EndOfStream);
    }
    uint8_t small[8];
    uint32_t produced = 0;
    EXPECT_EQ(decoder.read(small, c.frameRoom - 1, produced, 0), OggReadResult::NoRoom);
  }
}

// The strength of a tone of hz in one channel of interleaved samples (Goertzel).
double toneLevel(const std::vector<int16_t>& samples, int channels, int channel, double hz,
                 double rate) {
  const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += channels) {
    const double s0 = samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// Each fixture carries one tone per channel, listed in WAV order (oggenc
// stores them in Vorbis order): each must come out on its own channel.
TEST(OggFileDecoder, MultichannelPcmComesOutInWavChannelOrder) {
  struct Case {
    const char* file;
    std::vector<double> tones;  // Hz, by WAV channel
  };
  const Case cases[] = {
      {"ogg_3ch_tones_44k.ogg", {440, 620, 880}},
      {"ogg_surround51_tones_44k.ogg", {440, 620, 880, 70, 1250, 1760}},
      {"ogg_surround71_tones_44k.ogg", {440, 620, 880, 70, 1250, 1760, 2200, 2700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    OggFileDecoder decoder;
    ASSERT_TRUE(decoder.open(fixture16(c.file)));
    const int channels = static_cast<int>(c.tones.size());
    OggReadResult last;
    const auto samples = readAll(decoder, 8192, 4096, last);
    ASSERT_EQ(last, OggReadResult::EndOfStream);
    ASSERT_GT(samples.size(), 8000u * channels);
    for (int channel = 0; channel < channels; ++channel) {
      SCOPED_TRACE(channel);
      const double own = toneLevel(samples, channels, channel, c.tones[channel], 44100);
      for (int other = 0; other < channels; ++other) {
        if (other == channel) continue;
        EXPECT_GT(own, 100 * toneLevel(samples, channels, channel, c.tones[other], 44100))
            << c.tones[other] << " Hz";
      }
    }
  }
}

// No speaker order exists past eight channels: such a stream is refused at
// open rather than failing once the output is asked for it.
TEST(OggFileDecoder, MoreThanEightChannelsAreRefused) {
  OggFileDecoder decoder;
  EXPECT_FALSE(decoder.open(fixture16("ogg_10ch_8k.ogg")));
  EXPECT_FALSE(decoder.isOpen());
}

}  // namespace
}  // namespace qv::sources

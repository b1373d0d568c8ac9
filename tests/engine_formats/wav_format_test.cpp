// The RIFF WAVE parse over bytes: accepted layouts, refused headers, lengths,
// and damaged copies of real files (run under AddressSanitizer and UBSan).

#include "engine/wav_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/le_bytes.h"

namespace qv::engine {
namespace {

using test::Bytes;
using test::put16;
using test::put32;
using test::putId;

// Joins byte strings, so each case reads as its chunks in file order.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 12-byte RIFF header with a RIFF size of 0; the accepted cases all carry this 0, so their
// results come from the chunks and the file's length, not from this field.
Bytes riffWave() {
  Bytes b;
  putId(b, "RIFF");
  put32(b, 0);
  putId(b, "WAVE");
  return b;
}

// An id, a 32-bit size and the contents. A size of -1 writes the real length; any other size is
// written as given, so a case can claim more or less than follows, as 0xFFFFFFF0 or 40 bytes do.
Bytes chunk(const char* id, const Bytes& contents, int64_t size = -1) {
  Bytes b;
  putId(b, id);
  put32(b, static_cast<uint32_t>(size < 0 ? contents.size() : size));
  return b + contents;
}

// The defaults make 16-bit stereo PCM at 44100 Hz with 4-byte frames, which the parse accepts. An
// extraSize of -1 leaves out the 2-byte extra size field, giving a 16-byte body; extra is appended
// either way, so a declared size and the bytes after it can disagree.
struct Fmt {
  uint16_t tag = 1, channels = 2;
  uint32_t rate = 44100, avg = 176400;
  uint16_t align = 4, bits = 16;
  int extraSize = -1;  // -1: a 16-byte chunk
  Bytes extra{};
};

Bytes fmtBody(const Fmt& f) {
  Bytes b;
  put16(b, f.tag);
  put16(b, f.channels);
  put32(b, f.rate);
  put32(b, f.avg);
  put16(b, f.align);
  put16(b, f.bits);
  if (f.extraSize >= 0) put16(b, static_cast<uint16_t>(f.extraSize));
  return b + f.extra;
}

Bytes u32Body(uint32_t v) {
  Bytes b;
  put32(b, v);
  return b;
}

WavParseResult parse(const Bytes& bytes, WavLayout& layout) {
  MemoryWavBytes source(bytes);
  return parseWav(source, layout);
}

WavParseResult parse(const Bytes& bytes) {
  WavLayout layout;
  return parse(bytes, layout);
}

TEST(WavFormat, RefusesMalformedHeaders) {
  const Bytes data = chunk("data", Bytes(16, 0));
  // Both files end right after a chunk id, with no room for its size field.
  Bytes noSize = riffWave();
  putId(noSize, "fmt ");
  Bytes dataNoSize = riffWave() + chunk("fmt ", fmtBody({}));
  putId(dataNoSize, "data");
  struct Case {
    const char* name;
    Bytes bytes;
    WavParseResult expected;
  };
  // Each case breaks one thing. The fmt behind a JUNK chunk whose size runs past the end is never
  // reached, so the answer is NoFormatChunk, not FormatTooShort. A 14-byte fmt lacks the 16 bytes
  // of fields; a fact chunk of 8 bytes, or one cut short, is refused; and a data chunk of 0 bytes
  // counts as none.
  const Case cases[] = {
      {"empty", {}, WavParseResult::NotRiffWave},
      {"RIFF cut short", Bytes{'R', 'I', 'F', 'F', 0, 0}, WavParseResult::NotRiffWave},
      {"not WAVE", chunk("RIFF", Bytes{'A', 'V', 'I', ' '}), WavParseResult::NotRiffWave},
      {"header only", riffWave(), WavParseResult::NoFormatChunk},
      {"no fmt chunk", riffWave() + chunk("LIST", Bytes(6, 'x')) + data,
       WavParseResult::NoFormatChunk},
      {"chunk size past the end", riffWave() + chunk("JUNK", {}, 0xFFFFFFF0) + chunk("fmt ", {}),
       WavParseResult::NoFormatChunk},
      {"fmt without size", noSize, WavParseResult::NoFormatChunk},
      {"fmt of 14 bytes", riffWave() + chunk("fmt ", Bytes(14, 1)) + data,
       WavParseResult::FormatTooShort},
      {"fmt of 4 GB", riffWave() + chunk("fmt ", fmtBody({}), 0xFFFFFFFF),
       WavParseResult::FormatTruncated},
      {"fmt longer than the file", riffWave() + chunk("fmt ", fmtBody({}), 40),
       WavParseResult::FormatTruncated},
      {"extra size past the chunk",
       riffWave() + chunk("fmt ", fmtBody({.extraSize = 100, .extra = Bytes(2)})) + data,
       WavParseResult::BadExtraSize},
      {"block align 0", riffWave() + chunk("fmt ", fmtBody({.align = 0})) + data,
       WavParseResult::BadBlockAlign},
      {"block align 4097", riffWave() + chunk("fmt ", fmtBody({.tag = 2, .align = 4097})) + data,
       WavParseResult::BadBlockAlign},
      {"PCM of 0 channels", riffWave() + chunk("fmt ", fmtBody({.channels = 0})) + data,
       WavParseResult::BadPcmSampleSize},
      {"PCM of 4 bits", riffWave() + chunk("fmt ", fmtBody({.channels = 1, .bits = 4})) + data,
       WavParseResult::BadPcmSampleSize},
      {"fact of 8 bytes", riffWave() + chunk("fmt ", fmtBody({})) + chunk("fact", Bytes(8)) + data,
       WavParseResult::BadFact},
      {"fact cut short", riffWave() + chunk("fmt ", fmtBody({})) + chunk("fact", Bytes(2), 4),
       WavParseResult::BadFact},
      {"no data chunk", riffWave() + chunk("fmt ", fmtBody({})) + chunk("LIST", Bytes(20, 'd')),
       WavParseResult::NoDataChunk},
      {"data without size", dataNoSize, WavParseResult::NoDataChunk},
      {"only an empty data chunk", riffWave() + chunk("fmt ", fmtBody({})) + chunk("data", {}),
       WavParseResult::NoDataChunk},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.bytes), c.expected) << c.name;
}

TEST(WavFormat, FindsTheFormatAndTheData) {
  const Bytes samples(400, 0x11);
  const Bytes fmt = chunk("fmt ", fmtBody({}));
  struct Case {
    const char* name;
    Bytes bytes;
    int64_t dataStart;
    uint32_t dataLength;
  };
  // dataStart counts from the start of the file: plain is 12 + 24 + 8 = 44, and a 15-byte JUNK
  // chunk before fmt gives 59. A claimed 100000 bytes is cut to the 400 present, an empty data
  // chunk is passed over for the next one at 52, and 403 bytes of 4-byte PCM frames become 400.
  const Case cases[] = {
      {"plain", riffWave() + fmt + chunk("data", samples), 44, 400},
      {"chunk before fmt", riffWave() + chunk("JUNK", Bytes(7)) + fmt + chunk("data", samples), 59,
       400},
      {"LIST between fmt and data",
       riffWave() + fmt + chunk("LIST", Bytes(33, 'x')) + chunk("data", samples), 85, 400},
      {"data size past the end", riffWave() + fmt + chunk("data", samples, 100000), 44, 400},
      {"empty data chunk, then the real one",
       riffWave() + fmt + chunk("data", {}) + chunk("data", samples), 52, 400},
      {"PCM cut to whole frames", riffWave() + fmt + chunk("data", Bytes(403)), 44, 400},
      {"4096-byte blocks",
       riffWave() + chunk("fmt ", fmtBody({.tag = 2, .align = 4096})) + chunk("data", samples), 44,
       400},
  };
  for (const auto& c : cases) {
    WavLayout layout;
    ASSERT_EQ(parse(c.bytes, layout), WavParseResult::Ok) << c.name;
    EXPECT_EQ(layout.dataStart, c.dataStart) << c.name;
    EXPECT_EQ(layout.dataLength, c.dataLength) << c.name;
    EXPECT_FALSE(layout.hasFact) << c.name;
  }
}

// Chunks are walked by their sizes, with the pad byte RIFF puts after an odd
// size; the reading without pad bytes, and last a byte-wise search for "data",
// are only fallbacks for files whose chunk sizes do not hold together.
TEST(WavFormat, WalksTheChunksByTheirSizes) {
  const Bytes samples(400, 0x11);
  const Bytes fmt = chunk("fmt ", fmtBody({}));
  // A 24-byte LIST body whose text "metadata 1" holds the id "data", where a byte-wise search
  // would find it first.
  Bytes dataText{'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 12, 0, 0, 0};
  for (char c : std::string("metadata 1")) dataText.push_back(static_cast<uint8_t>(c));
  dataText.resize(dataText.size() + 2, 0);
  Bytes dataHeader;  // a complete data chunk header inside another chunk
  putId(dataHeader, "data");
  put32(dataHeader, 8);
  dataHeader.resize(16, 0x7F);
  const Bytes pad{0};
  struct Case {
    const char* name;
    Bytes bytes;
    int64_t dataStart;
  };
  // Offsets follow the sizes: the 32-byte LIST gives 12 + 24 + 32 + 8 = 76, past the "data" inside
  // it. A padded 7-byte JUNK puts fmt at 28 and samples at 60; without its pad, the 5-byte LIST
  // puts them at 57 instead of 58. A LIST claiming 1000 bytes stops the walk, and the search finds
  // the data header at 77, so samples start at 85.
  const Case cases[] = {
      {"LIST whose text holds \"data\"",
       riffWave() + fmt + chunk("LIST", dataText) + chunk("data", samples), 76},
      {"chunk holding a data chunk header",
       riffWave() + fmt + chunk("PEAK", dataHeader) + chunk("data", samples), 68},
      {"odd chunk with its pad byte before fmt",
       riffWave() + chunk("JUNK", Bytes(7)) + pad + fmt + chunk("data", samples), 60},
      {"odd chunk with its pad byte after fmt",
       riffWave() + fmt + chunk("LIST", Bytes(5)) + pad + chunk("data", samples), 58},
      {"odd chunk holding \"data\", with its pad byte",
       riffWave() + fmt + chunk("LIST", Bytes{'d', 'a', 't', 'a', 9}) + pad +
           chunk("data", samples),
       58},
      {"odd chunk without a pad byte after fmt",
       riffWave() + fmt + chunk("LIST", Bytes(5)) + chunk("data", samples), 57},
      {"fact, then an odd chunk with its pad byte",
       riffWave() + fmt + chunk("fact", u32Body(100)) + chunk("LIST", Bytes(3)) + pad +
           chunk("data", samples),
       68},
      {"chunk size past the end: found by the search",
       riffWave() + fmt + chunk("LIST", Bytes(33, 'x'), 1000) + chunk("data", samples), 85},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavLayout layout;
    EXPECT_EQ(parse(c.bytes, layout), WavParseResult::Ok);
    EXPECT_EQ(layout.dataStart, c.dataStart);
    EXPECT_EQ(layout.dataLength, 400u);
    EXPECT_EQ(layout.format.fields.sampleRate, 44100u);
  }
}

// RF64: the data size 0xFFFFFFFF stands for the 64-bit one of "ds64", which
// must come first; it is cut to the file like any other.
TEST(WavFormat, ReadsRf64SizesFromDs64) {
  // An RF64 header and a first chunk holding a RIFF size, then the 64-bit data size as low and
  // high 32-bit halves, zero to 28 bytes; firstId and ds64Bytes let a case rename or shorten that
  // chunk.
  auto rf64 = [](uint64_t dataSize, const char* firstId = "ds64", uint32_t ds64Bytes = 28) {
    Bytes b;
    putId(b, "RF64");
    put32(b, 0xFFFFFFFF);
    putId(b, "WAVE");
    Bytes ds64;
    put32(ds64, 0xFFFFFFFF);  // RIFF size, unused
    put32(ds64, 0);
    put32(ds64, static_cast<uint32_t>(dataSize));
    put32(ds64, static_cast<uint32_t>(dataSize >> 32));
    ds64.resize(ds64Bytes, 0);  // sample count and an empty table
    return b + chunk(firstId, ds64);
  };
  const Bytes fmt = chunk("fmt ", fmtBody({}));
  const Bytes samples(400, 0x22);
  struct Case {
    const char* name;
    Bytes bytes;
    WavParseResult result;
    uint64_t dataLength;
  };
  // A data size of 0xFFFFFFFF defers to ds64: 8 GB is cut to the 400 bytes present, and 200 is
  // kept though more follow. A data chunk with a real 32-bit size keeps it even when ds64 says 0.
  // With no ds64 first, or only 20 bytes of it, the file is refused.
  const Case cases[] = {
      {"size in ds64", rf64(400) + fmt + chunk("data", samples, 0xFFFFFFFF), WavParseResult::Ok,
       400},
      {"ds64 size of 8 GB cut to the file",
       rf64(uint64_t{8} << 30) + fmt + chunk("data", samples, 0xFFFFFFFF), WavParseResult::Ok, 400},
      {"ds64 size below the data", rf64(200) + fmt + chunk("data", samples, 0xFFFFFFFF),
       WavParseResult::Ok, 200},
      {"a 32-bit size of its own", rf64(0) + fmt + chunk("data", samples), WavParseResult::Ok, 400},
      {"no ds64", rf64(400, "JUNK") + fmt + chunk("data", samples, 0xFFFFFFFF),
       WavParseResult::BadDs64, 0},
      {"ds64 too short", rf64(400, "ds64", 20) + fmt + chunk("data", samples, 0xFFFFFFFF),
       WavParseResult::BadDs64, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WavLayout layout;
    ASSERT_EQ(parse(c.bytes, layout), c.result);
    if (c.result != WavParseResult::Ok) continue;
    // The 12-byte header, the 36-byte ds64 chunk, the 24-byte fmt and the data header make 80;
    // total samples are bytes / 4, the default stereo 16-bit frame.
    EXPECT_EQ(layout.dataStart, 12 + 36 + 24 + 8);
    EXPECT_EQ(layout.dataLength, c.dataLength);
    EXPECT_EQ(wavTotalSamples(layout), c.dataLength / 4);
  }
  // The 0xFFFFFFFF size means nothing in a RIFF file: it is cut to the file.
  WavLayout layout;
  ASSERT_EQ(parse(riffWave() + fmt + chunk("data", samples, 0xFFFFFFFF), layout),
            WavParseResult::Ok);
  EXPECT_EQ(layout.dataLength, 400u);
}

TEST(WavFormat, ReadsExtraBytesAndTheFactCount) {
  WavLayout layout;
  // A tag 0x11 format with a 2-byte extra section makes a 20-byte fmt chunk; the fact count of
  // 4000 then sets the total samples.
  Bytes file = riffWave() +
               chunk("fmt ", fmtBody({.tag = 0x11,
                                      .channels = 1,
                                      .rate = 8000,
                                      .avg = 4055,
                                      .align = 256,
                                      .bits = 4,
                                      .extraSize = 2,
                                      .extra = {0xF9, 0x01}})) +
               chunk("fact", u32Body(4000)) + chunk("data", Bytes(512));
  ASSERT_EQ(parse(file, layout), WavParseResult::Ok);
  const platform::PcmFormat& f = layout.format.fields;
  EXPECT_EQ(f.formatTag, 0x11);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.sampleRate, 8000u);
  EXPECT_EQ(f.avgBytesPerSec, 4055u);
  EXPECT_EQ(f.blockAlign, 256);
  EXPECT_EQ(f.bitsPerSample, 4);
  EXPECT_EQ(layout.format.extra, (Bytes{0xF9, 0x01}));
  EXPECT_TRUE(layout.hasFact);
  EXPECT_EQ(layout.factSamples, 4000u);
  EXPECT_EQ(wavTotalSamples(layout), 4000u);

  // A 17-byte format chunk holds no complete extra size: no extra bytes.
  Bytes odd = fmtBody({});
  odd.push_back(0x7F);
  ASSERT_EQ(parse(riffWave() + chunk("fmt ", odd) + chunk("data", Bytes(8)), layout),
            WavParseResult::Ok);
  EXPECT_TRUE(layout.format.extra.empty());
}

TEST(WavFormat, TotalSamplesFollowTheFormat) {
  // Fills a layout directly, so wavTotalSamples is tested without a parse.
  auto layout = [](Fmt f, uint32_t dataLength, bool fact = false, uint32_t factSamples = 0) {
    WavLayout l;
    l.format.fields = {f.tag, f.channels, f.rate, f.avg, f.align, f.bits};
    l.dataLength = dataLength;
    l.hasFact = fact;
    l.factSamples = factSamples;
    return l;
  };
  // 16-bit stereo 44100 Hz: 1764000 bytes are 441000 samples (10 s).
  EXPECT_EQ(wavTotalSamples(layout({}, 1764000)), 441000u);
  EXPECT_EQ(wavTotalSamples(layout({.channels = 1, .align = 1, .bits = 8}, 3307)), 3307u);
  // For this non-PCM tag without fact the length is whole seconds: 23200 bytes / 8000 per second =
  // 2 s, times 8000 Hz = 16000. With fact, its 23200 wins.
  const Fmt alaw{.tag = 6, .channels = 1, .rate = 8000, .avg = 8000, .align = 1, .bits = 8};
  EXPECT_EQ(wavTotalSamples(layout(alaw, 23200)), 16000u);  // 2.9 s of data: whole seconds
  EXPECT_EQ(wavTotalSamples(layout(alaw, 23200, true, 23200)), 23200u);
  Fmt noRate = alaw;
  // With no bytes per second there is no duration to derive, and the count is 0.
  noRate.avg = 0;
  EXPECT_EQ(wavTotalSamples(layout(noRate, 23200)), 0u);
  // 0xFFFFFFFF bytes at 1 byte per second, times 768000 Hz, would exceed 32 bits; the result stops
  // at 0xFFFFFFFF.
  Fmt slow = alaw;
  slow.avg = 1;
  slow.rate = 768000;
  EXPECT_EQ(wavTotalSamples(layout(slow, 0xFFFFFFFF)), 0xFFFFFFFFu);  // capped, not wrapped
}

Bytes readFixture(const std::string& name) {
  std::ifstream in(test::fixturePath(name), std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every .wav in the fixture folder, so a new fixture joins the two tests below.
std::vector<std::string> wavFixtures() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(test::fixturePath(""))) {
    std::string name = entry.path().filename().string();
    if (name.ends_with(".wav")) names.push_back(name);
  }
  return names;
}

TEST(WavFormat, EveryFixtureParses) {
  auto names = wavFixtures();
  // Keeps an empty or wrong folder from passing without checking anything.
  ASSERT_GE(names.size(), 10u);
  for (const auto& name : names) {
    Bytes bytes = readFixture(name);
    WavLayout layout;
    ASSERT_EQ(parse(bytes, layout), WavParseResult::Ok) << name;
    EXPECT_LE(layout.dataStart + layout.dataLength, static_cast<int64_t>(bytes.size())) << name;
  }
}

// Cut and scrambled copies of real headers: every answer is a clean result,
// and an accepted layout lies inside the bytes.
TEST(WavFormat, DamagedCopiesStayInBounds) {
  std::mt19937 random(1234);
  for (const auto& name : wavFixtures()) {
    Bytes original = readFixture(name);
    // Every prefix below 200 bytes, so cuts fall inside the header; an accepted prefix must not
    // place data past its own end.
    for (size_t cut = 0; cut < std::min<size_t>(original.size(), 200); ++cut) {
      Bytes prefix(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut));
      WavLayout layout;
      if (parse(prefix, layout) == WavParseResult::Ok) {
        EXPECT_LE(layout.dataStart + layout.dataLength, static_cast<int64_t>(cut)) << name;
      }
    }
    // 300 rounds of 4 random byte overwrites within the first 120 bytes; the fixed seed makes a
    // failure repeat from run to run. An accepted result must keep its data inside the file and
    // its block align within 1..kMaxWavBlockAlign.
    for (int round = 0; round < 300; ++round) {
      Bytes damaged = original;
      size_t header = std::min<size_t>(damaged.size(), 120);
      for (int flips = 0; flips < 4; ++flips)
        damaged[random() % header] = static_cast<uint8_t>(random());
      WavLayout layout;
      if (parse(damaged, layout) == WavParseResult::Ok) {
        EXPECT_LE(layout.dataStart + layout.dataLength, static_cast<int64_t>(damaged.size()));
        EXPECT_GT(layout.format.fields.blockAlign, 0);
        EXPECT_LE(layout.format.fields.blockAlign, kMaxWavBlockAlign);
      }
    }
  }
}

// A read error of the underlying file refuses the file.
TEST(WavFormat, ReadErrorRefuses) {
  // Claims 1000 bytes but fails every read, so the answer must be ReadError rather than a verdict
  // on content such as NotRiffWave.
  class FailingBytes : public WavBytes {
   public:
    int64_t size() const override { return 1000; }
    bool readAt(int64_t, uint8_t*, size_t, size_t& got) override {
      got = 0;
      return false;
    }
  } failing;
  WavLayout layout;
  EXPECT_EQ(parseWav(failing, layout), WavParseResult::ReadError);
}

}  // namespace
}  // namespace qv::engine

/*
 * Checks the MPEG audio frame-header helpers against hand-built 32-bit header words, small byte
 * buffers and committed fixture files. Each header word is both parsed and split into four bytes,
 * so parseFrameHeader, frameHeaderWord, isPlausibleFrameHeader and the byte-1 version and layer
 * readers are held to agree on every case. The tag tests build Xing, Info and VBRI blocks with the
 * local tag helper and place them where vbrFrameCountInFrame looks; for Xing that place depends on
 * sideInfoLength. The last tests pair successive headers to find the first real frame after an
 * ID3v2 tag, and check estimateMp3Length on tagged, untagged and degenerate inputs.
 */
#include "sources/mp3_frame_header.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sources/mp3_test_support.h"

namespace qv::sources {
namespace {

// One row of the header table: a label printed on failure, the header word read most significant
// byte first, and the expected parse, with nullopt for words that must be refused.
struct HeaderCase {
  const char* what;
  uint32_t header;
  std::optional<FrameHeader> expected;
};

TEST(Mp3FrameHeader, ParsesVersionsLayersAndFrameLengths) {
  const std::vector<HeaderCase> cases = {
      {"MPEG-1 L3 128k 44.1k stereo", 0xFFFB9004, FrameHeader{1, 3, 2, 44100, 128, 417, 1152}},
      {"same, padded", 0xFFFB9204, FrameHeader{1, 3, 2, 44100, 128, 418, 1152}},
      {"MPEG-1 L3 64k 44.1k mono", 0xFFFB50C4, FrameHeader{1, 3, 1, 44100, 64, 208, 1152}},
      {"MPEG-1 L3 320k 48k joint", 0xFFFBE444, FrameHeader{1, 3, 2, 48000, 320, 960, 1152}},
      {"MPEG-2 L3 64k 22050", 0xFFF38064, FrameHeader{2, 3, 2, 22050, 64, 208, 576}},
      {"MPEG-2 L3 64k 22050 padded", 0xFFF38264, FrameHeader{2, 3, 2, 22050, 64, 209, 576}},
      {"MPEG-2.5 L3 16k 8000 mono", 0xFFE328C4, FrameHeader{3, 3, 1, 8000, 16, 144, 576}},
      {"MPEG-2.5 reserved version code", 0xFFEB28C4, FrameHeader{3, 3, 1, 8000, 16, 144, 576}},
      {"MPEG-1 L2 128k 44.1k", 0xFFFD8004, FrameHeader{1, 2, 2, 44100, 128, 417, 1152}},
      {"MPEG-2 L2 160k 24k", 0xFFF5E404, FrameHeader{2, 2, 2, 24000, 160, 960, 1152}},
      {"MPEG-1 L1 128k 44.1k mono", 0xFFFF40C4, FrameHeader{1, 1, 1, 44100, 128, 136, 384}},
      {"MPEG-1 L1 448k 32k padded", 0xFFFFEA04, FrameHeader{1, 1, 2, 32000, 448, 676, 384}},
      {"MPEG-2 L1 256k 16k", 0xFFF7E804, FrameHeader{2, 1, 2, 16000, 256, 768, 384}},
      {"no sync", 0xFF7B9004, std::nullopt},
      {"layer reserved", 0xFFF99004, std::nullopt},
      {"free format", 0xFFFB0004, std::nullopt},
      {"bit-rate index 15", 0xFFFBF004, std::nullopt},
      {"rate index 3", 0xFFFB9C04, std::nullopt},
      {"zero word", 0x00000000, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseFrameHeader(c.header), c.expected) << c.what;
    // The word is split high byte first, so frameHeaderWord must rebuild it in big-endian order.
    const std::array<uint8_t, 4> bytes{
        static_cast<uint8_t>(c.header >> 24), static_cast<uint8_t>(c.header >> 16),
        static_cast<uint8_t>(c.header >> 8), static_cast<uint8_t>(c.header)};
    EXPECT_EQ(frameHeaderWord(bytes.data()), c.header) << c.what;
    // A word that parses must also pass the byte-level plausibility check, and one that does not
    // must fail it; version and layer read from byte 1 alone must match the full parse.
    if (c.expected) {
      EXPECT_TRUE(isPlausibleFrameHeader(bytes.data())) << c.what;
      EXPECT_EQ(headerVersion(bytes[1]), c.expected->mpegVersion) << c.what;
      EXPECT_EQ(headerLayer(bytes[1]), c.expected->layer) << c.what;
    } else {
      EXPECT_FALSE(isPlausibleFrameHeader(bytes.data())) << c.what;
    }
  }
}

// MPEG-1 side information takes 17 bytes for one channel and 32 for two; MPEG-2 and MPEG-2.5 take
// 9 and 17.
TEST(Mp3FrameHeader, SideInformationLength) {
  EXPECT_EQ(sideInfoLength(1, 1), 17);
  EXPECT_EQ(sideInfoLength(1, 2), 32);
  EXPECT_EQ(sideInfoLength(2, 1), 9);
  EXPECT_EQ(sideInfoLength(2, 2), 17);
  EXPECT_EQ(sideInfoLength(3, 1), 9);
  EXPECT_EQ(sideInfoLength(3, 2), 17);
}

// Builds a block of length bytes filled with 0xAA, with the four-character id first and count
// written big-endian at countOffset. Count bytes past length are dropped, so length 11 with offset
// 8 leaves the count one byte short.
std::vector<uint8_t> tag(const char* id, size_t countOffset, uint32_t count, size_t length) {
  std::vector<uint8_t> bytes(length, 0xAA);
  std::copy(id, id + 4, bytes.begin());
  for (size_t i = 0; i < 4 && countOffset + i < length; ++i) {
    bytes[countOffset + i] = static_cast<uint8_t>(count >> (24 - 8 * i));
  }
  return bytes;
}

TEST(Mp3FrameHeader, XingAndVbriFrameCounts) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::optional<uint32_t> expected;
  };
  // The Xing count ends at byte 12 and the VBRI count at byte 18, so lengths 11 and 17 cut it; a
  // zero count is read as no count.
  const std::vector<Case> cases = {
      {"Xing", tag("Xing", 8, 1000, 12), 1000u},
      {"VBRI", tag("VBRI", 14, 0x01020304, kVbrTagBytes), 0x01020304u},
      {"Xing count 0", tag("Xing", 8, 0, 12), std::nullopt},
      {"VBRI count 0", tag("VBRI", 14, 0, 18), std::nullopt},
      {"Xing cut before its count ends", tag("Xing", 8, 1000, 11), std::nullopt},
      {"VBRI cut before its count ends", tag("VBRI", 14, 1000, 17), std::nullopt},
      // LAME's name for the tag of a constant-rate file.
      {"Info, read as Xing", tag("Info", 8, 1000, 12), 1000u},
      {"tag name only", tag("Xing", 8, 0, 4), std::nullopt},
      {"too short for a name", {'X', 'i', 'n'}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readVbrFrameCount(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
  }
  EXPECT_EQ(readVbrFrameCount(nullptr, 0), std::nullopt);
}

// The tag in the first frame of the committed fixtures.
std::optional<uint32_t> fixtureFrameCount(const std::string& name) {
  // The first frame is parsed at offset 0, so these fixtures must begin with a frame header; the
  // probe is limited to the file size.
  const auto bytes = test::readFixture(name);
  EXPECT_GT(bytes.size(), 100u) << name;
  if (bytes.size() < 100) return std::nullopt;
  const auto first = parseFrameHeader(frameHeaderWord(bytes.data()));
  if (!first) return std::nullopt;
  return vbrFrameCountInFrame(*first, bytes.data(), std::min(kVbrProbeBytes, bytes.size()));
}

TEST(Mp3FrameHeader, FrameCountsOfFixtures) {
  EXPECT_EQ(fixtureFrameCount("mp3_vbr_xing_44k.mp3"), 40u);
  EXPECT_EQ(fixtureFrameCount("mp3_vbri_44k.mp3"), 10u);
  EXPECT_EQ(fixtureFrameCount("mp3_vbri_mono_44k.mp3"), 10u);
  EXPECT_EQ(fixtureFrameCount("mp3_vbri_mpeg25_8k.mp3"), 10u);
  EXPECT_EQ(fixtureFrameCount("mp3_xing_zero_frames.mp3"), std::nullopt);
  EXPECT_EQ(fixtureFrameCount("mp3_cbr128_stereo_44k.mp3"), std::nullopt);
}

// Xing follows the side information, whose length depends on version and channels; VBRI sits at
// byte 36 of every frame. Neither is taken at the other's place.
TEST(Mp3FrameHeader, TagPlacesInTheFrame) {
  struct Case {
    const char* what;
    FrameHeader header;
    const char* id;
    size_t at;
    std::optional<uint32_t> expected;
  };
  // Expected Xing places are the 4 header bytes plus the side information: 4 + 17 = 21 for MPEG-1
  // mono, 4 + 32 = 36 for MPEG-1 stereo, 21 for MPEG-2 stereo and 4 + 9 = 13 for MPEG-2.5 mono.
  const FrameHeader mono1{1, 3, 1, 44100, 64, 208, 1152};
  const FrameHeader stereo1{1, 3, 2, 44100, 128, 417, 1152};
  const FrameHeader stereo2{2, 3, 2, 22050, 64, 208, 576};
  const FrameHeader mono25{3, 3, 1, 8000, 16, 144, 576};
  const Case cases[] = {
      {"Xing, MPEG-1 mono", mono1, "Xing", 21, 77u},
      {"Xing, MPEG-1 stereo", stereo1, "Xing", 36, 77u},
      {"Xing, MPEG-2 stereo", stereo2, "Xing", 21, 77u},
      {"Xing, MPEG-2.5 mono", mono25, "Xing", 13, 77u},
      {"VBRI, MPEG-1 mono", mono1, "VBRI", 36, 77u},
      {"VBRI, MPEG-1 stereo", stereo1, "VBRI", 36, 77u},
      {"VBRI, MPEG-2 stereo", stereo2, "VBRI", 36, 77u},
      {"VBRI, MPEG-2.5 mono", mono25, "VBRI", 36, 77u},
      {"VBRI behind the side information", mono1, "VBRI", 21, std::nullopt},
      {"Xing at the VBRI place", mono1, "Xing", 36, std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> frame(kVbrProbeBytes, 0);
    // The count offset follows the id's first letter, 8 for Xing and 14 for VBRI, and the copy is
    // cut where it would pass the end of the zeroed frame.
    const auto t = tag(c.id, c.id[0] == 'X' ? 8 : 14, 77, kVbrTagBytes);
    std::copy(t.begin(),
              t.begin() + static_cast<ptrdiff_t>(std::min(t.size(), frame.size() - c.at)),
              frame.begin() + static_cast<ptrdiff_t>(c.at));
    EXPECT_EQ(vbrFrameCountInFrame(c.header, frame.data(), frame.size()), c.expected) << c.what;
  }
  const FrameHeader& h = mono1;
  std::vector<uint8_t> vbri(kVbrProbeBytes, 0);
  const auto t = tag("VBRI", 14, 77, kVbrTagBytes);
  std::copy(t.begin(), t.end(), vbri.begin() + kVbriTagOffset);
  // With the VBRI tag at its own place, a length one byte under kVbrProbeBytes is expected to give
  // no count.
  EXPECT_EQ(vbrFrameCountInFrame(h, vbri.data(), kVbrProbeBytes - 1), std::nullopt) << "cut short";
  EXPECT_EQ(vbrFrameCountInFrame(h, nullptr, 0), std::nullopt);
}

// Plausible headers inside an ID3v2 tag are told apart from the stream by the header that
// should follow them: only a pair of matching headers marks the first frame.
TEST(Mp3FrameHeader, FalseSyncsInsideATagHaveNoMatchingSuccessor) {
  const auto bytes = test::readFixture("mp3_id3v2_false_sync.mp3");
  ASSERT_GT(bytes.size(), 2000u);
  std::vector<size_t> plausible;
  size_t firstPair = 0;
  // firstPair stays 0 as the not-found mark, so the scan ends at the first confirmed pair.
  for (size_t i = 0; i + 4 <= bytes.size() && firstPair == 0; ++i) {
    if (!isPlausibleFrameHeader(bytes.data() + i)) continue;
    plausible.push_back(i);
    const auto h = parseFrameHeader(frameHeaderWord(bytes.data() + i));
    const size_t next = i + static_cast<size_t>(h->frameBytes);
    // A successor past the end of the buffer cannot confirm the candidate, so the scan moves on.
    if (next + 4 > bytes.size()) continue;
    const auto n = parseFrameHeader(frameHeaderWord(bytes.data() + next));
    // Only version, layer and sample rate are compared, not bit rate or padding.
    if (n && n->mpegVersion == h->mpegVersion && n->layer == h->layer &&
        n->sampleRate == h->sampleRate) {
      firstPair = i;
    }
  }
  // The scan stops at the first pair, so 610 is the last offset recorded; 30 and 310 lie inside
  // the tag.
  EXPECT_EQ(plausible, (std::vector<size_t>{30, 310, 610}));
  EXPECT_EQ(firstPair, 610u);  // 10-byte tag header + 600-byte body
}

TEST(Mp3FrameHeader, LengthEstimates) {
  const FrameHeader cbr{1, 3, 2, 44100, 128, 417, 1152};
  struct Case {
    const char* what;
    int64_t fileSize;
    std::optional<uint32_t> frames;
    int64_t totalSamples;
    int32_t frameBytes;
  };
  // Without a usable count, frames are file size over frame length, truncated: 1000000 / 417 =
  // 2398.08 gives 2398 frames of 1152 samples, and a zero count falls back to 417000 / 417 = 1000.
  // A count of 5000 in 1000 bytes is set aside for 1000 / 417 = 2 frames; 2^40 bytes over one
  // frame is held at the int32 maximum.
  const std::vector<Case> cases = {
      {"no tag: whole frames in the file", 1000000, std::nullopt, 2398 * 1152, 417},
      {"Xing 1000 frames", 417000, 1000u, 1152000, 417},
      {"count 0 reads as no tag", 417000, 0u, 1000 * 1152, 417},
      {"count above the byte count", 1000, 5000u, 2 * 1152, 417},
      {"one frame in a huge file", int64_t{1} << 40, 1u, 1152, 0x7FFFFFFF},
      {"empty file", 0, std::nullopt, 0, 417},
  };
  for (const auto& c : cases) {
    const Mp3LengthEstimate e = estimateMp3Length(cbr, c.fileSize, c.frames);
    EXPECT_EQ(e.totalSamples, c.totalSamples) << c.what;
    EXPECT_EQ(e.frameBytes, c.frameBytes) << c.what;
  }
  const Mp3LengthEstimate invalid = estimateMp3Length(FrameHeader{}, 1000, std::nullopt);
  EXPECT_EQ(invalid.totalSamples, 0);
}

}  // namespace
}  // namespace qv::sources

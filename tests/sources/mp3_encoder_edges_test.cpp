// The encoder's own frame and its delay and padding, read from LAME tags and iTunes comments,
// and the window of decoded samples that plays.

#include "sources/mp3_encoder_edges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sources/mp3_test_support.h"

namespace qv::sources {
namespace {

using Bytes = std::vector<uint8_t>;

// value() throws if the first four bytes are not a valid frame header, which fails the test.
FrameHeader headerOf(const Bytes& frame) {
  return parseFrameHeader(frameHeaderWord(frame.data())).value();
}

TEST(Mp3EncoderEdges, LameTagsGiveDelayAndPadding) {
  // Delay and padding as LAME 3.100 wrote them (tests/fixtures/README.md).
  struct Case {
    std::string file;
    bool infoFrame;
    std::optional<EncoderEdges> edges;
  };
  const Case cases[] = {
      {"mp3_sweep_lame_cbr_44k.mp3", true, EncoderEdges{576, 1404, 0}},  // "Info", mono
      {"mp3_sweep_lame_vbr_44k.mp3", true, EncoderEdges{576, 1404, 0}},  // "Xing", mono
      {"mp3_vbr_xing_44k.mp3", true, EncoderEdges{576, 1404, 0}},        // "Xing", stereo
      {"mp3_xing_zero_frames.mp3", true, EncoderEdges{576, 1404, 0}},    // no frame count
      {"mp3_vbri_44k.mp3", true, std::nullopt},                          // VBRI has no LAME tag
      {"mp3_cbr128_stereo_44k.mp3", false, std::nullopt},                // an audio frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes bytes = test::readFixture(c.file);
    // Each detector reads exactly kEdgesProbeBytes from the start of the file.
    ASSERT_GE(bytes.size(), kEdgesProbeBytes);
    const FrameHeader header = headerOf(bytes);
    EXPECT_EQ(isInfoFrame(header, bytes.data(), kEdgesProbeBytes), c.infoFrame);
    EXPECT_EQ(lameTagEdges(header, bytes.data(), kEdgesProbeBytes), c.edges);
  }
  // Another encoder's string, and a tag cut short, are not trusted.
  Bytes vbr = test::readFixture("mp3_sweep_lame_vbr_44k.mp3");
  const FrameHeader header = headerOf(vbr);
  // The copy is cut to the probe length so that "LAME" is searched for only where the detector
  // looks.
  Bytes other(vbr.begin(), vbr.begin() + kEdgesProbeBytes);
  const size_t lame = std::string(other.begin(), other.end()).find("LAME");
  ASSERT_NE(lame, std::string::npos);
  // Changing one letter of the encoder string must make the tag unreadable.
  other[lame] = 'X';
  EXPECT_EQ(lameTagEdges(header, other.data(), other.size()), std::nullopt);
  // A buffer that ends 23 bytes after the string is too short to hold the delay and padding.
  EXPECT_EQ(lameTagEdges(header, vbr.data(), lame + 23), std::nullopt);
}

// An ID3v2 tag holding `frames`, each an ID and a body.
Bytes id3v2(uint8_t version, const std::vector<std::pair<std::string, Bytes>>& frames) {
  // The frame headers are ID3v2.3/2.4 style: a 4-character ID, a 4-byte size and 2 zero flag
  // bytes, then the body.
  Bytes body;
  for (const auto& [id, content] : frames) {
    body.insert(body.end(), id.begin(), id.end());
    const auto n = static_cast<uint32_t>(content.size());
    // Version 4 frame sizes are synchsafe, with 7 bits in each byte; for example, 300 becomes 00
    // 00 02 2C. Other versions use a plain big-endian 32-bit size.
    if (version == 4) {
      body.insert(body.end(),
                  {static_cast<uint8_t>(n >> 21 & 0x7F), static_cast<uint8_t>(n >> 14 & 0x7F),
                   static_cast<uint8_t>(n >> 7 & 0x7F), static_cast<uint8_t>(n & 0x7F)});
    } else {
      body.insert(body.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    }
    body.insert(body.end(), {0, 0});
    body.insert(body.end(), content.begin(), content.end());
  }
  const auto n = static_cast<uint32_t>(body.size());
  // This is the 10-byte tag header: "ID3", the major version, revision 0, flags 0 and the
  // synchsafe size of all the frames.
  Bytes tag = {'I',
               'D',
               '3',
               version,
               0,
               0,
               static_cast<uint8_t>(n >> 21 & 0x7F),
               static_cast<uint8_t>(n >> 14 & 0x7F),
               static_cast<uint8_t>(n >> 7 & 0x7F),
               static_cast<uint8_t>(n & 0x7F)};
  // Growing the tag and then copying into its tail appends the body after the header.
  tag.resize(tag.size() + body.size());
  std::copy(body.begin(), body.end(), tag.end() - static_cast<ptrdiff_t>(body.size()));
  return tag;
}

// A COMM body: encoding 0 (Latin-1) or 1 (UTF-16 with a byte-order mark).
Bytes comment(uint8_t encoding, const std::string& description, const std::string& text) {
  // A comment starts with the encoding byte and the language "eng", then a description ended by
  // one NUL, or two in UTF-16, then the text.
  Bytes b = {encoding, 'e', 'n', 'g'};
  auto put = [&](const std::string& s) {
    // UTF-16 strings start with FF FE and store each ASCII character as its byte followed by 0, so
    // the result is little-endian.
    if (encoding == 1) b.insert(b.end(), {0xFF, 0xFE});
    for (char c : s) {
      b.push_back(static_cast<uint8_t>(c));
      if (encoding == 1) b.push_back(0);
    }
  };
  put(description);
  b.push_back(0);
  if (encoding == 1) b.push_back(0);
  put(text);
  return b;
}

TEST(Mp3EncoderEdges, ItunesCommentsGiveDelayPaddingAndLength) {
  // The 2nd, 3rd and 4th hex fields are expected back as delay, padding and length; 0x840 is 2112
  // and 0x1CA is 458.
  const std::string smpb = " 00000000 00000840 000001CA 00000000003F1B26 00000000 00000000";
  const Bytes title = {0, 'S', 'o', 'n', 'g'};
  struct Case {
    std::string what;
    Bytes tag;
    std::optional<EncoderEdges> edges;
  };
  const Case cases[] = {
      {"ID3v2.3, behind a title",
       id3v2(3, {{"TIT2", title}, {"COMM", comment(0, "iTunSMPB", smpb)}}),
       EncoderEdges{0x840, 0x1CA, 0x3F1B26}},
      {"ID3v2.4", id3v2(4, {{"COMM", comment(0, "iTunSMPB", smpb)}}),
       EncoderEdges{0x840, 0x1CA, 0x3F1B26}},
      {"UTF-16", id3v2(3, {{"COMM", comment(1, "iTunSMPB", smpb)}}),
       EncoderEdges{0x840, 0x1CA, 0x3F1B26}},
      {"another comment", id3v2(3, {{"COMM", comment(0, "iTunNORM", smpb)}}), std::nullopt},
      {"too few fields", id3v2(3, {{"COMM", comment(0, "iTunSMPB", " 0 840 1CA")}}), std::nullopt},
      {"not hex", id3v2(3, {{"COMM", comment(0, "iTunSMPB", " 0 84G 1CA 100")}}), std::nullopt},
      {"ID3v2.2", id3v2(2, {{"COMM", comment(0, "iTunSMPB", smpb)}}), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(itunesGaplessEdges(c.tag.data(), c.tag.size()), c.edges);
  }
  // A frame that claims more than the tag holds ends the walk; so does a tag cut short.
  Bytes overrun = id3v2(3, {{"TIT2", title}, {"COMM", comment(0, "iTunSMPB", smpb)}});
  // Bytes 10 to 13 are the first frame's ID, so byte 14 is the high byte of its big-endian size.
  // 0x7F makes that size far larger than the tag.
  overrun[14] = 0x7F;
  EXPECT_EQ(itunesGaplessEdges(overrun.data(), overrun.size()), std::nullopt);
  Bytes whole = id3v2(3, {{"COMM", comment(0, "iTunSMPB", smpb)}});
  // Cutting 20 bytes leaves the comment frame claiming more than the buffer holds.
  EXPECT_EQ(itunesGaplessEdges(whole.data(), whole.size() - 20), std::nullopt);
}

// The window starts at the encoder delay plus libmad's 529 (576 + 529 = 1105). It ends at decoded
// - (padding - 529), which is 46080 - 875 = 45205, or at start + length when a length is given.
TEST(Mp3EncoderEdges, TheWindowCutsDelayAndPaddingWithLibmadsOwnDelay) {
  struct Case {
    std::string what;
    std::optional<EncoderEdges> edges;
    int64_t decoded;
    PlayWindow window;
  };
  // {0, -1} is what both no tag and any impossible window give. In "delay past the stream", 4000 +
  // 529 exceeds 2304. In "nothing left", the end, 4608 - 3566 = 1042, falls before the start of
  // 1105.
  const Case cases[] = {
      {"no tag", std::nullopt, 46080, {0, -1}},
      {"LAME, 40 frames", EncoderEdges{576, 1404, 0}, 46080, {1105, 45205}},
      {"LAME, length unknown", EncoderEdges{576, 1404, 0}, -1, {1105, -1}},
      // Less padding than libmad's delay: the decoded stream's end is the music's.
      {"short padding", EncoderEdges{576, 100, 0}, 46080, {1105, 46080}},
      {"iTunes length", EncoderEdges{576, 1404, 44100}, -1, {1105, 45205}},
      {"iTunes length past the stream", EncoderEdges{576, 0, 90000}, 46080, {1105, 46080}},
      {"delay past the stream", EncoderEdges{4000, 0, 0}, 2304, {0, -1}},
      {"nothing left", EncoderEdges{576, 4095, 0}, 4608, {0, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(playWindow(c.edges, c.decoded), c.window);
  }
}

}  // namespace
}  // namespace qv::sources

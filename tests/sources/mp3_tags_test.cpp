// The tags around MPEG audio: what is taken for one and the length it claims.

#include "sources/mp3_tags.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/mp3_tag_bytes.h"

namespace qv::sources {
namespace {

using qv::test::Bytes;

TEST(Mp3Tags, Id3v2Lengths) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::optional<int64_t> length;
  };
  // Lays out an ID3v2 header: the three-letter id, major version, a zero revision byte, flags,
  // then the four size bytes.
  auto header = [](uint8_t version, uint8_t flags, Bytes size) {
    Bytes b = {'I', 'D', '3', version, 0, flags};
    b.insert(b.end(), size.begin(), size.end());
    return b;
  };
  // Sizes are four 7-bit bytes: {0, 0, 4, 0x58} is 4 × 128 + 88 = 600, plus the 10-byte header
  // gives 610, and the v2.4 footer flag adds 10 more (620). A size byte with its high bit set,
  // version 0xFF, or fewer than 10 bytes give nullopt.
  const Case cases[] = {
      {"v2.3, 600-byte body", header(3, 0, {0, 0, 4, 0x58}), 610},
      {"v2.4 with its footer", header(4, 0x10, {0, 0, 4, 0x58}), 620},
      {"footer flag below v2.4 means nothing", header(3, 0x10, {0, 0, 4, 0x58}), 610},
      {"largest size", header(3, 0, {0x7F, 0x7F, 0x7F, 0x7F}), 10 + 0x0FFFFFFF},
      {"size byte with its high bit", header(3, 0, {0, 0, 0x80, 0}), std::nullopt},
      {"version 0xFF", header(0xFF, 0, {0, 0, 0, 1}), std::nullopt},
      {"built by the test support", qv::test::id3v2Tag(500000), 500010},
      {"cut short", Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 1}, std::nullopt},
      {"not ID3", Bytes{'I', 'D', '4', 3, 0, 0, 0, 0, 0, 1}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(id3v2TagLength(c.bytes.data(), c.bytes.size()), c.length) << c.what;
  }
  EXPECT_EQ(id3v2TagLength(nullptr, 0), std::nullopt);
}

TEST(Mp3Tags, TrailingTags) {
  const Bytes id3v1 = qv::test::id3v1Tag();
  EXPECT_TRUE(isId3v1Tag(id3v1.data(), id3v1.size()));
  // An ID3v1 tag needs all 128 bytes and must start at the given pointer.
  EXPECT_FALSE(isId3v1Tag(id3v1.data(), 127));
  EXPECT_FALSE(isId3v1Tag(id3v1.data() + 1, 127));

  struct Case {
    const char* what;
    Bytes tag;
    std::optional<int64_t> length;
  };
  Bytes claimsLess = qv::test::apeTag(100, false);
  // Sets the footer's size field, from its byte 12, to 31, less than the 32-byte footer itself.
  claimsLess[claimsLess.size() - 32 + 12] = 31;  // size below the footer's own
  claimsLess[claimsLess.size() - 32 + 13] = 0;
  Bytes header = qv::test::apeTag(100, true);
  header.resize(32);  // the header where the footer should be
  // Lengths add 32 bytes for the footer and for any header to the size passed to apeTag: 5000 + 64
  // = 5064, 3000 + 32 = 3032.
  const Case cases[] = {
      {"with a header", qv::test::apeTag(5000, true), 5064},
      {"without one", qv::test::apeTag(3000, false), 3032},
      {"size below the footer", claimsLess, std::nullopt},
      {"a header, not a footer", header, std::nullopt},
      {"ID3v1 is no APE tag", id3v1, std::nullopt},
  };
  for (const auto& c : cases) {
    const uint8_t* footer = c.tag.data() + c.tag.size() - kApeFooterBytes;
    EXPECT_EQ(apeTagLength(footer, kApeFooterBytes), c.length) << c.what;
  }
  EXPECT_EQ(apeTagLength(nullptr, 0), std::nullopt);
}

}  // namespace
}  // namespace qv::sources

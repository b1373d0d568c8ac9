/*
 * Tests the little-endian ByteWriter and ByteReader as a pair. Bytes the writer produces must read
 * back to the same values, and any read or skip that does not fit must fail without consuming data
 * or changing its output. Strings are stored as a 16-bit unit count followed by two bytes per
 * unit.
 */
#include "util/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qv::util {
namespace {

TEST(LittleEndian, WriterAndReaderAgreeOnEveryField) {
  ByteWriter writer;
  writer.writeU16(0xBEEF);
  writer.writeU32(1003);
  writer.writeI32(-2);
  writer.writeString(u"/Music/\xDCE9t\u00E9/");
  writer.writeString(u"");
  // Traced from the writes: 0xBEEF gives EF BE, 1003 (0x3EB) gives EB 03 00 00, and -2 gives FE FF
  // FF FF. The first string has 11 units (7 for "/Music/", then 4 more), so its count is 0B 00,
  // followed by '/' as '/' 00.
  const std::vector<uint8_t> expectedStart = {0xEF, 0xBE, 0xEB, 0x03, 0x00, 0x00, 0xFE,
                                              0xFF, 0xFF, 0xFF, 0x0B, 0x00, '/',  0x00};
  ASSERT_GE(writer.bytes().size(), expectedStart.size());
  EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), writer.bytes().begin()));

  ByteReader reader(writer.bytes());
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  int32_t i32 = 0;
  std::u16string text = u"old", empty = u"old";
  EXPECT_TRUE(reader.readU16(u16));
  EXPECT_TRUE(reader.readU32(u32));
  EXPECT_TRUE(reader.readI32(i32));
  EXPECT_TRUE(reader.readString(text));
  EXPECT_TRUE(reader.readString(empty));
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_EQ(u32, 1003u);
  EXPECT_EQ(i32, -2);
  EXPECT_EQ(text, u"/Music/\xDCE9t\u00E9/");
  EXPECT_EQ(empty, u"");
  // Both strings, the empty one included, must use up exactly the bytes that were written.
  EXPECT_EQ(reader.remaining(), 0u);
  EXPECT_FALSE(reader.failed());
}

TEST(LittleEndian, ReadsThatDoNotFitConsumeNothingAndLeaveOutputAlone) {
  const std::vector<uint8_t> data = {0x01, 0x02, 0x03};
  ByteReader reader(data);
  uint32_t u32 = 7;
  EXPECT_FALSE(reader.readU32(u32));
  EXPECT_EQ(u32, 7u);
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.position(), 0u);
  uint16_t u16 = 0;
  EXPECT_TRUE(reader.readU16(u16));  // a read that fits still works
  EXPECT_EQ(u16, 0x0201);
  // Only one byte is left, so a two-byte skip fails, and the unchanged remaining() shows that skip
  // also consumes nothing on failure.
  EXPECT_FALSE(reader.skip(2));
  EXPECT_EQ(reader.remaining(), 1u);
}

TEST(LittleEndian, StringCountIsCheckedAgainstTheBytesLeft) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  } const cases[] = {
      {"no count", {}},
      {"half a count", {0x05}},
      {"count beyond the data", {0x03, 0x00, 'a', 0x00, 'b', 0x00}},
      {"odd byte short", {0x01, 0x00, 'a'}},
      {"huge count", {0xFF, 0xFF, 'a', 0x00}},
  };
  for (const auto& c : cases) {
    ByteReader reader(c.data);
    std::u16string text = u"kept";
    EXPECT_FALSE(reader.readString(text)) << c.what;
    EXPECT_EQ(text, u"kept") << c.what;
    // The position stays at 0 even when the two count bytes were there to read, so a string whose
    // characters do not fit also gives back its count.
    EXPECT_EQ(reader.position(), 0u) << c.what;
  }
}

TEST(LittleEndian, ReadAvailableCopiesWhatIsLeftOfAShortRecord) {
  const std::vector<uint8_t> data = {1, 2, 3};
  ByteReader reader(data);
  std::array<uint8_t, 5> record{9, 9, 9, 9, 9};
  EXPECT_EQ(reader.readAvailable(record), 3u);
  EXPECT_EQ(record, (std::array<uint8_t, 5>{1, 2, 3, 9, 9}));
  EXPECT_EQ(reader.readAvailable(record), 0u);
}

TEST(LittleEndian, OverlongStringIsCutToTheLargestCount) {
  ByteWriter writer;
  writer.writeString(std::u16string(70000, u'x'));
  // 70000 units are more than a 16-bit count can hold, so the writer stores only 0xFFFF units, and
  // the size is 2 count bytes plus 2 bytes per unit.
  EXPECT_EQ(writer.bytes().size(), 2u + 2u * 0xFFFF);
  ByteReader reader(writer.bytes());
  std::u16string text;
  EXPECT_TRUE(reader.readString(text));
  EXPECT_EQ(text.size(), 0xFFFFu);
}

}  // namespace
}  // namespace qv::util

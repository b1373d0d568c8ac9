/*
 * Tests the binary resume file: encoding puts fixed fields at fixed byte offsets, and decoding
 * returns the same record. Path checks must tell paths apart, the long-entry table is capped when
 * written, and every damaged, cut, longer or foreign byte string decodes to nothing.
 * loadResumeFile turns a missing or bad file into a default ResumeRecord, and a file saved with
 * saveResumeFile loads back the same.
 */
#include "app/playlist/resume_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "support/temp_folder.h"

using namespace qv;

namespace {

// Two long entries, so the encoded count is 2 and the size is 24 + 2 × 12 + 4 bytes.
app::ResumeRecord sampleRecord() {
  app::ResumeRecord record;
  record.playingIndex = 3;
  record.playing = {app::pathCheck(u"/music/Band - Song.ogg"), 7250};
  record.longEntries = {{app::pathCheck(u"/books/Part 1.mp3"), 720000},
                        {app::pathCheck(u"/mixes/Set.mp3"), 4000000}};
  return record;
}

// Replaces the whole file with the given bytes, so a test can put a damaged copy in place of a
// saved one.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

TEST(ResumeFile, FieldsSitWhereTheLayoutSaysAndReadBack) {
  const app::ResumeRecord record = sampleRecord();
  const std::vector<uint8_t> bytes = app::encodeResumeFile(record);
  // A 24-byte head, 12 bytes for each long entry and 4 more bytes at the end.
  ASSERT_EQ(bytes.size(), 24u + 2 * 12 + 4);
  const uint64_t check = record.playing.pathCheck;
  // After the four letters, bytes 6 and 7 hold the entry count 2 and bytes 8 to 11 hold the
  // playing index 3, both little-endian. The path check then takes 8 bytes, low byte first, and
  // the 7250 ms place is 0x1C52.
  const std::vector<uint8_t> head = {'Q',
                                     'V',
                                     'R',
                                     'S',
                                     1,
                                     0,
                                     2,
                                     0,
                                     3,
                                     0,
                                     0,
                                     0,
                                     static_cast<uint8_t>(check),
                                     static_cast<uint8_t>(check >> 8),
                                     static_cast<uint8_t>(check >> 16),
                                     static_cast<uint8_t>(check >> 24),
                                     static_cast<uint8_t>(check >> 32),
                                     static_cast<uint8_t>(check >> 40),
                                     static_cast<uint8_t>(check >> 48),
                                     static_cast<uint8_t>(check >> 56),
                                     0x52,
                                     0x1C,
                                     0,
                                     0};  // 7250 ms
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 24), head);
  EXPECT_EQ(app::decodeResumeFile(bytes), record);
}

TEST(ResumeFile, PathChecksTellPathsApart) {
  // Paths that differ in one unit, in the high byte of a unit, or in order.
  EXPECT_NE(app::pathCheck(u"/a/Song 1.mp3"), app::pathCheck(u"/a/Song 2.mp3"));
  EXPECT_NE(app::pathCheck(u"/a/\u0141.mp3"), app::pathCheck(u"/a/A.mp3"));
  EXPECT_NE(app::pathCheck(u"/a/ab"), app::pathCheck(u"/a/ba"));
  EXPECT_EQ(app::pathCheck(u"/a/Song 1.mp3"), app::pathCheck(u"/a/Song 1.mp3"));
}

TEST(ResumeFile, TheLongEntryTableIsWrittenWithAtMostItsLimit) {
  app::ResumeRecord record;
  // Five more entries than the limit, each with path check and place equal to its index.
  for (uint32_t i = 0; i < app::kMaxLongEntries + 5; ++i) record.longEntries.push_back({i, i});
  const std::optional<app::ResumeRecord> read =
      app::decodeResumeFile(app::encodeResumeFile(record));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->longEntries.size(), app::kMaxLongEntries);
  // The first entries are the ones kept, so with the limit at 100 the last kept entry is the one
  // numbered 99.
  EXPECT_EQ(read->longEntries.back(), (app::ResumePlace{99, 99}));
}

TEST(ResumeFile, ACutChangedOrForeignFileReadsAsNothing) {
  const std::vector<uint8_t> bytes = app::encodeResumeFile(sampleRecord());
  // Every strict prefix, including the empty one, must be rejected.
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(app::decodeResumeFile(std::span(bytes).first(cut))) << "cut at " << cut;
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_FALSE(app::decodeResumeFile(longer));
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<uint8_t> changed = bytes;
    // Flipping one bit in any single byte, whether in the header, the entries or the last four
    // bytes, must be rejected.
    changed[at] ^= 0x10;
    EXPECT_FALSE(app::decodeResumeFile(changed)) << "byte " << at << " changed";
  }
  // A count past the table's limit, with the bytes it asks for all there.
  std::vector<uint8_t> huge = bytes;
  // Sets the count in bytes 6 and 7 to 65535 and sizes the file to hold that many entries, so the
  // rejection can only come from the limit.
  huge[6] = 0xFF;
  huge[7] = 0xFF;
  huge.resize(24 + 65535 * 12 + 4);
  EXPECT_FALSE(app::decodeResumeFile(huge));
  // A fixed seed makes the garbage the same on every run.
  std::mt19937 random(37);
  for (size_t size : {4u, 24u, 28u, 52u, 1000u, 65536u}) {
    std::vector<uint8_t> garbage(size);
    for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
    EXPECT_FALSE(app::decodeResumeFile(garbage)) << size << " bytes of garbage";
    garbage[0] = 'Q', garbage[1] = 'V', garbage[2] = 'R', garbage[3] = 'S';
    // Bytes 4 to 7 are written only when the buffer reaches them; the 4-byte case keeps just the
    // letters.
    if (size >= 8) garbage[4] = 1, garbage[5] = 0, garbage[6] = 0, garbage[7] = 0;
    EXPECT_FALSE(app::decodeResumeFile(garbage)) << size << " bytes of garbage with a header";
  }
}

TEST(ResumeFile, AMissingOrDamagedFileLoadsAsNoPlace) {
  test::TempFolder folder;
  ASSERT_TRUE(folder.created());
  // The folder starts empty, so loading finds no file and returns the default record.
  EXPECT_EQ(app::loadResumeFile(folder.path16()), app::ResumeRecord{});
  const app::ResumeRecord record = sampleRecord();
  ASSERT_TRUE(app::saveResumeFile(folder.path16(), record));
  EXPECT_EQ(app::loadResumeFile(folder.path16()), record);
  std::vector<uint8_t> bytes = app::encodeResumeFile(record);
  bytes.resize(bytes.size() - 1);
  // Saving writes resume.dat in the folder; here that file is replaced with a copy one byte short.
  writeFile(folder.path() + "resume.dat", bytes);
  EXPECT_EQ(app::loadResumeFile(folder.path16()), app::ResumeRecord{});
  // Far larger than any such file: not even read.
  writeFile(folder.path() + "resume.dat", std::vector<uint8_t>(1 << 20, 0x51));
  EXPECT_EQ(app::loadResumeFile(folder.path16()), app::ResumeRecord{});
}

}  // namespace

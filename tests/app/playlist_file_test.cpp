/*
 * Tests the playlist file layout: a little-endian u16 count and u16 current, then for each entry a
 * u16 length in UTF-16 units followed by those units. fileBytes builds that layout by hand, so the
 * checks on decodePlaylistFile and encodePlaylistFile do not rest on the encoder. Further tests
 * cover savePlaylist and loadPlaylist on playlist.qpl, the status and damage that loadPlaylist
 * reports, truncated or over-long counts, peak memory on a huge file, and the kMaxPlaylistEntries
 * cap.
 */
#include "app/playlist/playlist_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/system/files.h"
#include "support/peak_memory.h"
#include "support/temp_folder.h"
#include "util/little_endian.h"

namespace qv::app {
namespace {

// The stored layout written out by hand, independent of the encoder.
std::vector<uint8_t> fileBytes(uint16_t count, uint16_t current,
                               const std::vector<std::u16string>& entries) {
  std::vector<uint8_t> out;
  // Low byte first: 0x0102 becomes the bytes 02, 01.
  auto u16 = [&out](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  u16(count);
  u16(current);
  for (const auto& entry : entries) {
    // The length counts UTF-16 units, not characters: the emoji in kEntries is a surrogate pair
    // and adds 2.
    u16(static_cast<uint16_t>(entry.size()));
    for (char16_t unit : entry) u16(unit);
  }
  return out;
}

// The load result is dropped here; tests that check the status call loadPlaylist themselves.
Playlist loaded(const std::u16string& folder) {
  Playlist playlist;
  loadPlaylist(folder, playlist);
  return playlist;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The last entry is empty, so a zero length with no units must also round trip.
const std::vector<std::u16string> kEntries{
    u"/music/Gr\u00fcne Band - \u00c9t\u00e9.mp3", u"/music/\u65e5\u672c/\u6b4c.ogg",
    u"/music/\U0001F3B5 - \xdc80.mp3",  // a surrogate pair and an escaped file-name byte
    u""};

TEST(PlaylistFileTest, RoundTripIsByteExact) {
  const std::vector<uint8_t> bytes = fileBytes(4, 2, kEntries);
  const Playlist playlist = decodePlaylistFile(bytes);
  EXPECT_EQ(playlist.entries(), kEntries);
  EXPECT_EQ(playlist.current(), 2);
  // The encoder must give back exactly the hand-built bytes.
  EXPECT_EQ(encodePlaylistFile(playlist), bytes);

  test::TempFolder folder;
  ASSERT_TRUE(savePlaylist(folder.path16(), playlist));
  std::vector<uint8_t> onDisk;
  ASSERT_TRUE(platform::readWholeFile(folder.path16() + u"playlist.qpl", onDisk));
  EXPECT_EQ(onDisk, bytes);
  EXPECT_EQ(loaded(folder.path16()), playlist);
}

TEST(PlaylistFileTest, SaveReplacesTheOldFileAndLeavesNothingElse) {
  test::TempFolder folder;
  ASSERT_TRUE(savePlaylist(folder.path16(), Playlist(kEntries, 0)));
  // The second save goes over the first; the listing below must then find only playlist.qpl, with
  // no other file left beside it.
  ASSERT_TRUE(savePlaylist(folder.path16(), Playlist({u"/only.mp3"}, 0)));
  EXPECT_EQ(loaded(folder.path16()).entries(), std::vector<std::u16string>{u"/only.mp3"});
  std::vector<platform::FolderEntry> files;
  ASSERT_TRUE(platform::listFolder(folder.path16() + u"*", files));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, u"playlist.qpl");
}

TEST(PlaylistFileTest, MissingFileIsAnEmptyPlaylist) {
  test::TempFolder folder;
  const Playlist playlist = loaded(folder.path16());
  EXPECT_TRUE(playlist.empty());
  EXPECT_EQ(playlist.current(), 0);
}

// Only a missing file, or one read whole, may be saved over: anything else
// there holds what the user stored, or something that is not ours.
TEST(PlaylistFileTest, LoadTellsMissingFromUnreadableAndDamaged) {
  // Each "/x.mp3" entry is 6 units, so 2 + 12 = 14 bytes; with the 4-byte header the file is 32
  // bytes.
  const std::vector<uint8_t> whole = fileBytes(2, 1, {u"/a.mp3", u"/b.mp3"});
  const struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    platform::ReadStatus status;
    bool damaged;
    int32_t entries;
  } cases[] = {
      {"missing", [](const std::string&) {}, platform::ReadStatus::Missing, false, 0},
      {"whole", [&](const std::string& p) { writeFile(p, whole); }, platform::ReadStatus::Read,
       false, 2},
      {"empty", [](const std::string& p) { writeFile(p, {}); }, platform::ReadStatus::Read, false,
       0},
      {"cut short",
       [&](const std::string& p) {
         // Dropping the last byte leaves the second entry one byte short, so only the first loads
         // and the load counts as damaged.
         writeFile(p, {whole.begin(), whole.end() - 1});
       },
       platform::ReadStatus::Read, true, 1},
      {"dangling link",
       [](const std::string& p) { std::filesystem::create_symlink(p + ".gone", p); },
       platform::ReadStatus::Failed, false, 0},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       platform::ReadStatus::Failed, false, 0},
      {"pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
       platform::ReadStatus::Failed, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempFolder folder;
    c.make(folder.path() + "playlist.qpl");
    // The playlist starts with a stale entry, so each case shows what the load leaves behind. The
    // cases that end with 0 entries (missing, empty or failed reads) expect the stale entry to be
    // gone.
    Playlist playlist({u"/stale.mp3"}, 0);
    const PlaylistLoad load = loadPlaylist(folder.path16(), playlist);
    EXPECT_EQ(load.outcome.status, c.status);
    EXPECT_EQ(load.damaged, c.damaged);
    EXPECT_EQ(load.mayReplace(), c.status == platform::ReadStatus::Missing ||
                                     (c.status == platform::ReadStatus::Read && !c.damaged));
    EXPECT_EQ(playlist.count(), c.entries);
  }
}

// The file is read in pieces: a huge one costs what its entries hold.
TEST(PlaylistFileTest, HugeFileIsReadWithBoundedMemory) {
  test::TempFolder folder;
  const std::string path = folder.path() + "playlist.qpl";
  writeFile(path, fileBytes(2, 0, {u"/a.mp3", u"/b.mp3"}));
  // resize_file makes the file 2ull << 30 = 2147483648 bytes, and the added bytes read as zeros.
  std::filesystem::resize_file(path, 2ull << 30);  // sparse: 2 GiB of zeros after the entries
  // The peak is reset first, so the bound below measures only the load: its growth must stay under
  // 64u << 20 bytes (64 MiB).
  ASSERT_TRUE(test::resetPeakResident());
  const size_t before = test::residentBytes();
  Playlist playlist;
  const PlaylistLoad load = loadPlaylist(folder.path16(), playlist);
  EXPECT_EQ(load.outcome.status, platform::ReadStatus::Read);
  EXPECT_FALSE(load.damaged);
  EXPECT_EQ(playlist.entries(), (std::vector<std::u16string>{u"/a.mp3", u"/b.mp3"}));
  EXPECT_LT(test::peakResidentBytes() - before, 64u << 20);
}

TEST(PlaylistFileTest, CountsPromiseOnlyWhatTheBytesHold) {
  // Offsets: a 4-byte header, "/a.mp3" at 4..17, "/bb.mp3" at 18..33 and "/ccc.mp3" at 34..51, so
  // 52 bytes. Cutting 3 bytes cuts the third entry, and the first 21 bytes end 3 bytes into the
  // second entry.
  const std::vector<uint8_t> whole = fileBytes(3, 1, {u"/a.mp3", u"/bb.mp3", u"/ccc.mp3"});
  struct Case {
    std::vector<uint8_t> bytes;
    size_t entries;
    const char* what;
  };
  // The count promises 65535 entries, but no entry bytes follow, so none are decoded.
  std::vector<uint8_t> huge = fileBytes(65535, 0, {});
  std::vector<uint8_t> longEntry = fileBytes(1, 0, {});
  // The header has count 1, then 0xFF 0xFF gives a length of 65535 with only 4 bytes (two units)
  // behind it, so the entry is dropped.
  longEntry.push_back(0xFF);  // length 65535 with two units behind it
  longEntry.push_back(0xFF);
  longEntry.insert(longEntry.end(), 4, 0x41);
  for (const Case& c :
       {Case{{}, 0, "empty file"}, Case{{0x03}, 0, "one byte"},
        Case{std::vector<uint8_t>(whole.begin(), whole.end() - 3), 2, "last entry cut short"},
        Case{std::vector<uint8_t>(whole.begin(), whole.begin() + 21), 1, "second length cut"},
        Case{huge, 0, "count 65535, no entries"}, Case{longEntry, 0, "length beyond the end"}}) {
    SCOPED_TRACE(c.what);
    const Playlist playlist = decodePlaylistFile(c.bytes);
    EXPECT_EQ(static_cast<size_t>(playlist.count()), c.entries);
  }
}

TEST(PlaylistFileTest, CurrentIsKeptAsStored) {
  // A current of 7 with only 3 entries is kept as stored; decoding does not clamp it.
  const Playlist playlist = decodePlaylistFile(fileBytes(3, 7, {u"/a", u"/b", u"/c"}));
  EXPECT_EQ(playlist.current(), 7);
  EXPECT_EQ(playlist.count(), 3);
}

TEST(PlaylistFileTest, PlaylistStopsGrowingAtWhatTheFileCanHold) {
  Playlist playlist;
  // append() succeeds up to kMaxPlaylistEntries and refuses the next entry.
  for (int32_t i = 0; i < kMaxPlaylistEntries; ++i) ASSERT_TRUE(playlist.append(u"/s.mp3"));
  EXPECT_FALSE(playlist.append(u"/one-too-many.mp3"));
  EXPECT_EQ(playlist.count(), kMaxPlaylistEntries);
  playlist.setCurrent(kMaxPlaylistEntries - 1);

  // A full playlist, with current on its last index, must survive the u16 count and current fields
  // of the encode and decode.
  const Playlist back = decodePlaylistFile(encodePlaylistFile(playlist));
  EXPECT_EQ(back.count(), kMaxPlaylistEntries);
  EXPECT_EQ(back.current(), kMaxPlaylistEntries - 1);

  std::vector<std::u16string> tooMany(kMaxPlaylistEntries + 10, u"/x.mp3");
  // The constructor keeps only the first kMaxPlaylistEntries entries, so the 10 extra ones are
  // dropped.
  EXPECT_EQ(Playlist(std::move(tooMany), 0).count(), kMaxPlaylistEntries);
}

}  // namespace
}  // namespace qv::app

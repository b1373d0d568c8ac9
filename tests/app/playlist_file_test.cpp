#include "app/playlist/playlist_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/files.h"
#include "support/temp_folder.h"
#include "util/little_endian.h"

namespace qv::app {
namespace {

// The stored layout written out by hand, independent of the encoder.
std::vector<uint8_t> fileBytes(uint16_t count, uint16_t current,
                               const std::vector<std::u16string>& entries) {
  std::vector<uint8_t> out;
  auto u16 = [&out](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  u16(count);
  u16(current);
  for (const auto& entry : entries) {
    u16(static_cast<uint16_t>(entry.size()));
    for (char16_t unit : entry) u16(unit);
  }
  return out;
}

const std::vector<std::u16string> kEntries{
    u"/music/Gr\u00fcne Band - \u00c9t\u00e9.mp3", u"/music/\u65e5\u672c/\u6b4c.ogg",
    u"/music/\U0001F3B5 - \xdc80.mp3",  // a surrogate pair and an escaped file-name byte
    u""};

TEST(PlaylistFileTest, RoundTripIsByteExact) {
  const std::vector<uint8_t> bytes = fileBytes(4, 2, kEntries);
  const Playlist playlist = decodePlaylistFile(bytes);
  EXPECT_EQ(playlist.entries(), kEntries);
  EXPECT_EQ(playlist.current(), 2);
  EXPECT_EQ(encodePlaylistFile(playlist), bytes);

  test::TempFolder folder;
  ASSERT_TRUE(savePlaylist(folder.path16(), playlist));
  std::vector<uint8_t> onDisk;
  ASSERT_TRUE(platform::readWholeFile(folder.path16() + u"playlist.qpl", onDisk));
  EXPECT_EQ(onDisk, bytes);
  EXPECT_EQ(loadPlaylist(folder.path16()), playlist);
}

TEST(PlaylistFileTest, SaveReplacesTheOldFileAndLeavesNothingElse) {
  test::TempFolder folder;
  ASSERT_TRUE(savePlaylist(folder.path16(), Playlist(kEntries, 0)));
  ASSERT_TRUE(savePlaylist(folder.path16(), Playlist({u"/only.mp3"}, 0)));
  EXPECT_EQ(loadPlaylist(folder.path16()).entries(), std::vector<std::u16string>{u"/only.mp3"});
  std::vector<platform::FolderEntry> files;
  ASSERT_TRUE(platform::listFolder(folder.path16() + u"*", files));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, u"playlist.qpl");
}

TEST(PlaylistFileTest, MissingFileIsAnEmptyPlaylist) {
  test::TempFolder folder;
  const Playlist playlist = loadPlaylist(folder.path16());
  EXPECT_TRUE(playlist.empty());
  EXPECT_EQ(playlist.current(), 0);
}

TEST(PlaylistFileTest, CountsPromiseOnlyWhatTheBytesHold) {
  const std::vector<uint8_t> whole = fileBytes(3, 1, {u"/a.mp3", u"/bb.mp3", u"/ccc.mp3"});
  struct Case {
    std::vector<uint8_t> bytes;
    size_t entries;
    const char* what;
  };
  std::vector<uint8_t> huge = fileBytes(65535, 0, {});
  std::vector<uint8_t> longEntry = fileBytes(1, 0, {});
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
  const Playlist playlist = decodePlaylistFile(fileBytes(3, 7, {u"/a", u"/b", u"/c"}));
  EXPECT_EQ(playlist.current(), 7);
  EXPECT_EQ(playlist.count(), 3);
}

TEST(PlaylistFileTest, PlaylistStopsGrowingAtWhatTheFileCanHold) {
  Playlist playlist;
  for (int32_t i = 0; i < kMaxPlaylistEntries; ++i) ASSERT_TRUE(playlist.append(u"/s.mp3"));
  EXPECT_FALSE(playlist.append(u"/one-too-many.mp3"));
  EXPECT_EQ(playlist.count(), kMaxPlaylistEntries);
  playlist.setCurrent(kMaxPlaylistEntries - 1);

  const Playlist back = decodePlaylistFile(encodePlaylistFile(playlist));
  EXPECT_EQ(back.count(), kMaxPlaylistEntries);
  EXPECT_EQ(back.current(), kMaxPlaylistEntries - 1);

  std::vector<std::u16string> tooMany(kMaxPlaylistEntries + 10, u"/x.mp3");
  EXPECT_EQ(Playlist(std::move(tooMany), 0).count(), kMaxPlaylistEntries);
}

}  // namespace
}  // namespace qv::app

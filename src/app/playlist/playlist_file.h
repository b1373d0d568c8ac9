#pragma once
// playlist.qpl: the playlist in the program folder, little-endian, no header:
//   0  u16  count
//   2  u16  current
//   4  count times: u16 length L, then L UTF-16 code units (no terminator)

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/playlist/playlist.h"

namespace qv::app {

inline constexpr std::u16string_view kPlaylistFileName = u"playlist.qpl";
// The longest file the layout can describe.
inline constexpr uint64_t kMaxPlaylistFileBytes =
    4 + uint64_t{kMaxPlaylistEntries} * (2 + 2 * 65535);

std::vector<uint8_t> encodePlaylistFile(const Playlist& playlist);

// Reads the entries the bytes hold. An entry that the bytes end in the middle
// of, and the entries after it, are left out, so the count only ever promises
// what is there. current is taken as stored, even when it lies outside.
Playlist decodePlaylistFile(std::span<const uint8_t> bytes);

// The playlist of programFolder (ending with '/'); empty when there is no file.
Playlist loadPlaylist(const std::u16string& programFolder);

// Replaces the file in one step, so a failed or interrupted write leaves the
// old one. Returns whether it was written; callers at exit ignore it.
bool savePlaylist(const std::u16string& programFolder, const Playlist& playlist);

}  // namespace qv::app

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
#include "platform/system/files.h"

namespace qv::app {

inline constexpr std::u16string_view kPlaylistFileName = u"playlist.qpl";
// The longest file the layout can describe.
inline constexpr uint64_t kMaxPlaylistFileBytes =
    4 + uint64_t{kMaxPlaylistEntries} * (2 + 2 * 65535);

std::vector<uint8_t> encodePlaylistFile(const Playlist& playlist);

// Reads the entries the bytes hold. An entry that the bytes end in the middle
// of, and the entries after it, are left out, so the count only ever promises
// what is there; whole (when given) tells whether every counted entry was
// there. current is taken as stored, even when it lies outside.
Playlist decodePlaylistFile(std::span<const uint8_t> bytes, bool* whole = nullptr);

// What loading the playlist file found: the file read (whole or damaged),
// missing, or there but unreadable. Only a missing file may be written over
// without losing what the user stored.
struct PlaylistLoad {
  platform::ReadOutcome outcome;
  bool damaged = false;  // read, but its count promised more than it holds
  bool mayReplace() const {
    return outcome.status == platform::ReadStatus::Missing ||
           (outcome.status == platform::ReadStatus::Read && !damaged);
  }
};

// Reads the playlist of programFolder (ending with '/') into playlist, empty
// when the file is missing or cannot be read. The file is read in pieces, so
// memory follows what the entries hold, never the file's size.
PlaylistLoad loadPlaylist(const std::u16string& programFolder, Playlist& playlist);

// The playlist file's full name in programFolder.
std::u16string playlistPath(const std::u16string& programFolder);

// Replaces the file in one step, so a failed or interrupted write leaves the
// old one. Returns whether it was written; error (when given) receives the
// system's error number of a failure.
bool savePlaylist(const std::u16string& programFolder, const Playlist& playlist,
                  int* error = nullptr);

}  // namespace qv::app

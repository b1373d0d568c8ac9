#include "app/playlist/playlist_file.h"

#include <algorithm>

#include "platform/system/files.h"
#include "util/little_endian.h"

namespace qv::app {

namespace {

std::u16string playlistPath(const std::u16string& programFolder) {
  return programFolder + std::u16string(kPlaylistFileName);
}

}  // namespace

std::vector<uint8_t> encodePlaylistFile(const Playlist& playlist) {
  util::ByteWriter writer;
  writer.writeU16(static_cast<uint16_t>(playlist.count()));
  writer.writeU16(static_cast<uint16_t>(playlist.current()));
  for (const std::u16string& entry : playlist.entries()) writer.writeString(entry);
  return writer.take();
}

Playlist decodePlaylistFile(std::span<const uint8_t> bytes) {
  util::ByteReader reader(bytes);
  uint16_t count = 0;
  uint16_t current = 0;
  reader.readU16(count);
  reader.readU16(current);
  std::vector<std::u16string> entries;
  // Each entry takes at least its two length bytes: no more slots than that.
  entries.reserve(std::min<size_t>(count, reader.remaining() / 2));
  for (uint16_t i = 0; i < count; ++i) {
    std::u16string entry;
    if (!reader.readString(entry)) break;
    entries.push_back(std::move(entry));
  }
  return Playlist(std::move(entries), current);
}

Playlist loadPlaylist(const std::u16string& programFolder) {
  std::vector<uint8_t> bytes;
  if (!platform::readWholeFile(playlistPath(programFolder), bytes,
                               static_cast<size_t>(kMaxPlaylistFileBytes)))
    return Playlist{};
  return decodePlaylistFile(bytes);
}

bool savePlaylist(const std::u16string& programFolder, const Playlist& playlist) {
  return platform::replaceFileAtomically(playlistPath(programFolder), encodePlaylistFile(playlist));
}

}  // namespace qv::app

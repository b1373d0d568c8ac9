/*
 * Reads and writes playlist.qpl in the layout described in playlist_file.h. The encoder writes the
 * two header numbers and then each entry. Both decoders go through decodeStream, which pulls bytes
 * through a ReadExactly callback. decodePlaylistFile serves that callback from a span in memory,
 * and loadPlaylist serves it from the open file through a 64 KiB buffer. Either way, a stream cut
 * short yields the entries read so far and is flagged as not whole.
 */
#include "app/playlist/playlist_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

#include "util/little_endian.h"

namespace qv::app {

namespace {

// Fills into entirely from the stored bytes, or returns false.
using ReadExactly = std::function<bool(std::span<uint8_t> into)>;

// The low byte comes first. For example, the bytes 0x34, 0x12 give 0x1234.
bool readU16(const ReadExactly& read, uint16_t& value) {
  std::array<uint8_t, 2> bytes{};
  if (!read(bytes)) return false;
  value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

// An entry's units are read in pieces, so a length the bytes do not back
// costs no more than the bytes that are there.
bool readEntry(const ReadExactly& read, std::u16string& entry) {
  // entry must be empty on entry, since the loop counts the units already in it toward length.
  uint16_t length = 0;
  if (!readU16(read, length)) return false;
  std::array<uint8_t, 4096> piece{};
  while (entry.size() < length) {
    // A piece holds 2048 units. For example, a length of 5000 is read as 2048, 2048 and then 904
    // units.
    const size_t units = std::min<size_t>(length - entry.size(), piece.size() / 2);
    // When the bytes run out, the units read so far stay in entry, but false tells the caller to
    // drop it.
    if (!read(std::span(piece).first(units * 2))) return false;
    for (size_t i = 0; i < units; ++i)
      entry.push_back(static_cast<char16_t>(piece[2 * i] | (piece[2 * i + 1] << 8)));
  }
  return true;
}

// An empty stream is an empty playlist; a header cut short is damage.
Playlist decodeStream(const ReadExactly& read, bool& whole) {
  uint16_t count = 0;
  uint16_t current = 0;
  std::array<uint8_t, 1> first{};
  // The first byte is read on its own so that a stream with no bytes at all counts as whole and
  // empty, while one to three bytes count as a damaged header.
  whole = !read(first);
  if (whole) return Playlist{};
  std::array<uint8_t, 3> rest{};
  if (!read(rest)) return Playlist{};
  // The count is bytes 0–1 and current is bytes 2–3, split across first and rest.
  count = static_cast<uint16_t>(first[0] | (rest[0] << 8));
  current = static_cast<uint16_t>(rest[1] | (rest[2] << 8));
  std::vector<std::u16string> entries;
  for (uint16_t i = 0; i < count; ++i) {
    std::u16string entry;
    // The half-read entry is not added. The stored current is kept even when it now lies past the
    // shorter list.
    if (!readEntry(read, entry)) return Playlist(std::move(entries), current);
    entries.push_back(std::move(entry));
  }
  whole = true;
  return Playlist(std::move(entries), current);
}

}  // namespace

std::u16string playlistPath(const std::u16string& programFolder) {
  return programFolder + std::u16string(kPlaylistFileName);
}

std::vector<uint8_t> encodePlaylistFile(const Playlist& playlist) {
  util::ByteWriter writer;
  writer.writeU16(static_cast<uint16_t>(playlist.count()));
  writer.writeU16(static_cast<uint16_t>(playlist.current()));
  for (const std::u16string& entry : playlist.entries()) writer.writeString(entry);
  return writer.take();
}

Playlist decodePlaylistFile(std::span<const uint8_t> bytes, bool* whole) {
  size_t at = 0;
  const ReadExactly read = [&](std::span<uint8_t> into) {
    // The invariant at ≤ bytes.size() keeps this subtraction from wrapping. A read that cannot be
    // filled consumes nothing.
    if (bytes.size() - at < into.size()) return false;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), into.size(), into.begin());
    at += into.size();
    return true;
  };
  bool complete = false;
  Playlist playlist = decodeStream(read, complete);
  if (whole) *whole = complete;
  return playlist;
}

PlaylistLoad loadPlaylist(const std::u16string& programFolder, Playlist& playlist) {
  playlist = Playlist{};
  PlaylistLoad load;
  platform::File file =
      platform::File::openForReading(playlistPath(programFolder), &load.outcome.error);
  // A failed open still leaves the system's error number in load.outcome.error. Whether the name
  // exists decides between Failed and Missing.
  if (!file) {
    load.outcome.status = platform::nameExists(playlistPath(programFolder))
                              ? platform::ReadStatus::Failed
                              : platform::ReadStatus::Missing;
    return load;
  }
  // A buffer of the file's bytes, so the many small fields cost few reads.
  std::vector<uint8_t> buffer(64 * 1024);
  size_t held = 0;
  size_t at = 0;
  int readError = 0;
  const ReadExactly read = [&](std::span<uint8_t> into) {
    for (size_t filled = 0; filled < into.size();) {
      // The buffer refills only when every held byte has been handed out, so one field may span
      // two refills.
      if (at == held) {
        const int64_t got = file.read(buffer.data(), buffer.size());
        // errno is taken right after the failing read, before any other call can change it.
        if (got < 0) readError = errno;
        // got == 0 is the end of the file: the read fails without setting readError, and the
        // result is only partial.
        if (got <= 0) return false;
        held = static_cast<size_t>(got);
        at = 0;
      }
      const size_t step = std::min(held - at, into.size() - filled);
      std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(at), step,
                  into.begin() + static_cast<std::ptrdiff_t>(filled));
      at += step;
      filled += step;
    }
    return true;
  };
  bool whole = false;
  playlist = decodeStream(read, whole);
  // A read error discards everything decoded, so a failed read is never mistaken for a short file.
  if (readError != 0) {
    playlist = Playlist{};
    load.outcome = {platform::ReadStatus::Failed, readError};
    return load;
  }
  load.outcome = {platform::ReadStatus::Read, 0};
  // A file that ends early still counts as Read, but damaged keeps mayReplace false.
  load.damaged = !whole;
  return load;
}

bool savePlaylist(const std::u16string& programFolder, const Playlist& playlist, int* error) {
  return platform::replaceFileAtomically(playlistPath(programFolder), encodePlaylistFile(playlist),
                                         error);
}

}  // namespace qv::app

#pragma once
// Playlist files of other players (M3U, M3U8, PLS): reading their entries as
// full paths, and writing the playlist as M3U8 with paths relative to the
// file's folder. Files come from anywhere, so reading is bounded: at most
// kMaxListFileBytes of the file, lines of at most kMaxListLineBytes.
//
// Thread: any; nothing here keeps state.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::lists {

inline constexpr size_t kMaxListFileBytes = 64 * 1024;
// A longer line is dropped whole: no real path is that long.
inline constexpr size_t kMaxListLineBytes = 4 * 1024;

// "*.m3u", "*.m3u8", "*.pls".
const std::vector<std::u16string>& listFilePatterns();
// Whether a file name matches one of listFilePatterns (any letter case).
bool isListFileName(std::u16string_view name);

// The entries of a list file whose bytes are given (at most what was read),
// as full paths in file order: relative ones joined to the folder of
// listPath, '\' taken as a separator, URLs and comments left out. M3U8 is
// UTF-8; M3U and PLS are UTF-8 when valid, Latin-1 otherwise. Whether the
// entries exist is not checked here.
std::vector<std::u16string> parseListFile(std::u16string_view listPath,
                                          std::span<const uint8_t> bytes);

// Reads at most kMaxListFileBytes of the list at listPath and keeps the
// entries that are regular files matching one of songPatterns. Empty when the
// list is not a regular file or cannot be read.
std::vector<std::u16string> readListFile(std::u16string_view listPath,
                                         const std::vector<std::u16string>& songPatterns);

// path written relative to folder (ending in '/'), with "../" where it lies
// outside; a path that is not absolute is returned as it is.
std::u16string relativePath(std::u16string_view path, std::u16string_view folder);

// The bytes of an M3U8 file in folder holding entries, one relative path per
// line after "#EXTM3U".
std::vector<uint8_t> m3u8Bytes(const std::vector<std::u16string>& entries,
                               std::u16string_view folder);

}  // namespace qv::lists

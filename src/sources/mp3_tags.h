#pragma once
// The tags that wrap MPEG audio in files and are not audio: ID3v2 in front, APE
// and ID3v1 behind. Pure functions over bytes; every length they answer is the
// tag's own claim, for the caller to check against the file.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv::sources {

inline constexpr size_t kId3v2HeaderBytes = 10;
inline constexpr size_t kId3v1Bytes = 128;
inline constexpr size_t kApeFooterBytes = 32;

// Whole length (header, body and a flagged footer) of the ID3v2 tag whose
// 10-byte header is at `bytes`; nullopt when the bytes are no such header.
std::optional<int64_t> id3v2TagLength(const uint8_t* bytes, size_t length);

// Whether the 128 bytes at `bytes` (the last of a file) are an ID3v1 tag.
bool isId3v1Tag(const uint8_t* bytes, size_t length);

// Whole length (items, footer and a flagged header) of the APE tag whose
// 32-byte footer is at `bytes`; nullopt when the bytes are no such footer.
std::optional<int64_t> apeTagLength(const uint8_t* bytes, size_t length);

}  // namespace qv::sources

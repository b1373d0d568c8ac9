/*
 * Reads the lengths that ID3v2, ID3v1 and APE tags claim from their fixed headers and footers,
 * without touching the file. The APE footer's fields are little-endian 32-bit values, read by
 * readLittleEndian32.
 */
#include "sources/mp3_tags.h"

#include <cstring>

namespace qv::sources {
namespace {

constexpr uint8_t kId3v2FooterFlag = 0x10;
constexpr size_t kId3v2FooterBytes = 10;
constexpr uint32_t kApeHasHeader = 0x80000000u;
constexpr uint32_t kApeIsHeader = 0x20000000u;

uint32_t readLittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

}  // namespace

std::optional<int64_t> id3v2TagLength(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length < kId3v2HeaderBytes || std::memcmp(bytes, "ID3", 3) != 0)
    return std::nullopt;
  const uint8_t version = bytes[3];
  const uint8_t revision = bytes[4];
  if (version == 0xFF || revision == 0xFF) return std::nullopt;
  int64_t body = 0;
  // Four size bytes at offsets 6 to 9 give 28 bits; e.g. 00 00 02 01 is 2*128+1 = 257 body bytes,
  // 267 with the header.
  for (size_t i = 6; i < 10; ++i) {
    if (bytes[i] & 0x80) return std::nullopt;  // sizes are 7 bits a byte
    body = (body << 7) | bytes[i];
  }
  // Only version 4 and up honour the footer flag in the flags byte at offset 5.
  const bool footer = version >= 4 && (bytes[5] & kId3v2FooterFlag) != 0;
  return int64_t{kId3v2HeaderBytes} + body + (footer ? int64_t{kId3v2FooterBytes} : 0);
}

bool isId3v1Tag(const uint8_t* bytes, size_t length) {
  return bytes != nullptr && length >= kId3v1Bytes && std::memcmp(bytes, "TAG", 3) == 0;
}

std::optional<int64_t> apeTagLength(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length < kApeFooterBytes || std::memcmp(bytes, "APETAGEX", 8) != 0)
    return std::nullopt;
  const uint32_t size = readLittleEndian32(bytes + 12);  // items and footer
  const uint32_t flags = readLittleEndian32(bytes + 20);
  // A footer flagged as a header, or a size smaller than the footer it includes, is refused.
  if (size < kApeFooterBytes || (flags & kApeIsHeader) != 0) return std::nullopt;
  // The size covers items and footer; a flagged header adds another 32 bytes in front.
  return int64_t{size} + ((flags & kApeHasHeader) != 0 ? int64_t{kApeFooterBytes} : 0);
}

}  // namespace qv::sources

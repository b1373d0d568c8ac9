#pragma once
// The tags found around MPEG audio in the wild, built byte by byte: ID3v2 in
// front, APE and ID3v1 behind.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/le_bytes.h"

namespace qv::test {

// An ID3v2 tag of 10 header bytes, bodyBytes of pseudo-random bytes (an
// embedded picture, full of chance frame syncs) and, for version 4 with the
// footer flag, a 10-byte footer.
inline Bytes id3v2Tag(uint32_t bodyBytes, uint8_t majorVersion = 3, bool footer = false) {
  Bytes b = {'I', 'D', '3', majorVersion, 0, static_cast<uint8_t>(footer ? 0x10 : 0)};
  Bytes size = {static_cast<uint8_t>((bodyBytes >> 21) & 0x7F),
                static_cast<uint8_t>((bodyBytes >> 14) & 0x7F),
                static_cast<uint8_t>((bodyBytes >> 7) & 0x7F),
                static_cast<uint8_t>(bodyBytes & 0x7F)};
  b.insert(b.end(), size.begin(), size.end());
  uint32_t state = 12345;
  for (uint32_t i = 0; i < bodyBytes; ++i) {
    state = state * 1103515245u + 12345u;
    b.push_back(static_cast<uint8_t>(state >> 16));
  }
  if (footer) {
    Bytes tail = {'3', 'D', 'I', majorVersion, 0, 0x10};
    tail.insert(tail.end(), size.begin(), size.end());
    b.insert(b.end(), tail.begin(), tail.end());
  }
  return b;
}

// The 128-byte ID3v1 tag at the very end of a file.
inline Bytes id3v1Tag() {
  const std::string start = "TAGA title";
  Bytes b(128, 0);
  std::copy(start.begin(), start.end(), b.begin());
  return b;
}

// An APE tag: items of itemBytes, a 32-byte footer and, when asked, the same
// 32 bytes as a header in front. The size field counts items and footer.
inline Bytes apeTag(uint32_t itemBytes, bool withHeader) {
  auto block = [&](bool isHeader) {
    const std::string id = "APETAGEX";
    Bytes b(id.begin(), id.end());
    put32(b, 2000);
    put32(b, itemBytes + 32);
    put32(b, 1);
    put32(b, (withHeader ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0));
    b.resize(32, 0);
    return b;
  };
  Bytes out = withHeader ? block(true) : Bytes{};
  for (uint32_t i = 0; i < itemBytes; ++i) out.push_back(static_cast<uint8_t>('a' + i % 26));
  const Bytes footer = block(false);
  out.insert(out.end(), footer.begin(), footer.end());
  return out;
}

// An ID3v2.3 tag holding one Latin-1 comment frame: iTunes' "iTunSMPB" with the encoder's
// delay, padding and the music's length in samples, as hex fields.
inline Bytes itunesGaplessTag(uint32_t delay, uint32_t padding, uint64_t samples) {
  char text[80];
  std::snprintf(text, sizeof text, " 00000000 %08X %08X %016llX 00000000", delay, padding,
                static_cast<unsigned long long>(samples));
  Bytes body = {0, 'e', 'n', 'g', 'i', 'T', 'u', 'n', 'S', 'M', 'P', 'B', 0};
  body.insert(body.end(), text, text + std::strlen(text));
  const auto n = static_cast<uint32_t>(body.size());
  Bytes frame = {'C',
                 'O',
                 'M',
                 'M',
                 static_cast<uint8_t>(n >> 24),
                 static_cast<uint8_t>(n >> 16),
                 static_cast<uint8_t>(n >> 8),
                 static_cast<uint8_t>(n),
                 0,
                 0};
  frame.insert(frame.end(), body.begin(), body.end());
  const auto t = static_cast<uint32_t>(frame.size());
  Bytes tag = {'I',
               'D',
               '3',
               3,
               0,
               0,
               static_cast<uint8_t>(t >> 21 & 0x7F),
               static_cast<uint8_t>(t >> 14 & 0x7F),
               static_cast<uint8_t>(t >> 7 & 0x7F),
               static_cast<uint8_t>(t & 0x7F)};
  tag.resize(tag.size() + frame.size());
  std::copy(frame.begin(), frame.end(), tag.end() - static_cast<ptrdiff_t>(frame.size()));
  return tag;
}

inline Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qv::test

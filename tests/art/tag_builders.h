#pragma once
// Media files with pictures in their tags, built byte by byte: ID3v2 (2.2,
// 2.3, 2.4), FLAC metadata blocks and Ogg Vorbis comment headers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
}

inline void append(Bytes& to, std::string_view text) {
  to.insert(to.end(), text.begin(), text.end());
}

inline Bytes bigEndian(uint32_t value, int bytes = 4) {
  Bytes b;
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return b;
}

inline Bytes littleEndian32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

inline Bytes syncsafe(uint32_t value) {
  return {static_cast<uint8_t>((value >> 21) & 0x7F), static_cast<uint8_t>((value >> 14) & 0x7F),
          static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

// ID3v2 unsynchronisation: a zero after every 0xFF.
inline Bytes unsynchronised(const Bytes& data) {
  Bytes out;
  for (uint8_t b : data) {
    out.push_back(b);
    if (b == 0xFF) out.push_back(0);
  }
  return out;
}

// An APIC body: encoding 0 (ISO-8859-1) or 1 (UTF-16 with a byte order mark).
inline Bytes apicBody(uint8_t type, const Bytes& picture, uint8_t encoding = 0) {
  Bytes b{encoding};
  append(b, std::string_view("image/jpeg\0", 11));
  b.push_back(type);
  if (encoding == 1) {
    append(b, Bytes{0xFF, 0xFE, 'F', 0, 'r', 0, 0, 0});  // "Fr", then a zero unit
  } else {
    append(b, std::string_view("Front\0", 6));
  }
  append(b, picture);
  return b;
}

// A 2.2 PIC body: encoding, "JPG", type, empty description.
inline Bytes picBody(uint8_t type, const Bytes& picture) {
  Bytes b{0, 'J', 'P', 'G', type, 0};
  append(b, picture);
  return b;
}

// A frame of a 2.2 (3-letter id, 24-bit size), 2.3 (plain size) or 2.4
// (syncsafe size) tag; format is the second flag byte.
inline Bytes id3Frame(int major, std::string_view id, const Bytes& body, uint8_t format = 0) {
  Bytes f;
  append(f, id);
  if (major == 2) {
    append(f, bigEndian(static_cast<uint32_t>(body.size()), 3));
  } else {
    append(f, major == 4 ? syncsafe(static_cast<uint32_t>(body.size()))
                         : bigEndian(static_cast<uint32_t>(body.size())));
    append(f, Bytes{0, format});
  }
  append(f, body);
  return f;
}

// A tag of the given version around body (frames, and an extended header
// when flags say so), with some padding after it.
inline Bytes id3Tag(int major, const Bytes& body, uint8_t flags = 0, uint32_t padding = 16) {
  Bytes t{'I', 'D', '3', static_cast<uint8_t>(major), 0, flags};
  append(t, syncsafe(static_cast<uint32_t>(body.size()) + padding));
  append(t, body);
  t.resize(t.size() + padding, 0);
  return t;
}

// A FLAC PICTURE block body.
inline Bytes flacPictureBody(uint32_t type, const Bytes& picture) {
  Bytes b = bigEndian(type);
  append(b, bigEndian(10));
  append(b, "image/jpeg");
  append(b, bigEndian(0));
  append(b, Bytes(16, 0));  // width, height, depth, colours
  append(b, bigEndian(static_cast<uint32_t>(picture.size())));
  append(b, picture);
  return b;
}

inline Bytes flacBlock(uint8_t type, const Bytes& body, bool last) {
  Bytes b{static_cast<uint8_t>(type | (last ? 0x80 : 0))};
  append(b, bigEndian(static_cast<uint32_t>(body.size()), 3));
  append(b, body);
  return b;
}

// "fLaC", a STREAMINFO block, then the given PICTURE bodies, then a frame's
// worth of bytes.
inline Bytes flacFile(const std::vector<Bytes>& pictures) {
  Bytes f;
  append(f, "fLaC");
  append(f, flacBlock(0, Bytes(34, 0), pictures.empty()));
  for (size_t i = 0; i < pictures.size(); ++i)
    append(f, flacBlock(6, pictures[i], i + 1 == pictures.size()));
  append(f, Bytes{0xFF, 0xF8, 0x69, 0x08});
  f.resize(f.size() + 64, 0);
  return f;
}

inline std::string base64(const Bytes& data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t group = uint32_t{data[i]} << 16;
    if (i + 1 < data.size()) group |= uint32_t{data[i + 1]} << 8;
    if (i + 2 < data.size()) group |= data[i + 2];
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

// One Ogg page (the checksum is left 0: the picture search does not check it).
inline Bytes oggPage(uint32_t serial, uint32_t sequence, uint8_t type, const Bytes& lacing,
                     const Bytes& body) {
  Bytes p;
  append(p, "OggS");
  append(p, Bytes{0, type});
  append(p, Bytes(8, 0));  // granule position
  append(p, littleEndian32(serial));
  append(p, littleEndian32(sequence));
  append(p, Bytes(4, 0));
  p.push_back(static_cast<uint8_t>(lacing.size()));
  append(p, lacing);
  append(p, body);
  return p;
}

inline Bytes vorbisCommentPacket(const std::vector<std::string>& comments) {
  Bytes p;
  append(p, "\x03vorbis");
  append(p, littleEndian32(4));
  append(p, "test");
  append(p, littleEndian32(static_cast<uint32_t>(comments.size())));
  for (const std::string& c : comments) {
    append(p, littleEndian32(static_cast<uint32_t>(c.size())));
    append(p, c);
  }
  p.push_back(1);  // framing bit
  return p;
}

// An Ogg Vorbis file's first pages: the identification packet on a page of
// its own, a page of another stream, then the comment packet over as many
// pages as its segments need (255 a page), then an empty setup packet.
inline Bytes oggVorbisFile(const Bytes& commentPacket) {
  constexpr uint32_t kSerial = 0x1234;
  Bytes ident;
  append(ident, "\x01vorbis");
  ident.resize(30, 0);
  Bytes f = oggPage(kSerial, 0, 0x02, {static_cast<uint8_t>(ident.size())}, ident);
  append(f, oggPage(0x9999, 0, 0x02, {3}, Bytes{'x', 'y', 'z'}));
  Bytes lacing;
  for (size_t left = commentPacket.size();; left -= 255) {
    lacing.push_back(static_cast<uint8_t>(std::min<size_t>(left, 255)));
    if (left < 255) break;
  }
  lacing.push_back(1);  // the setup packet: one byte
  Bytes rest = commentPacket;
  rest.push_back(5);
  uint32_t sequence = 1;
  size_t used = 0;
  for (size_t first = 0; first < lacing.size(); first += 255) {
    const Bytes pageLacing(
        lacing.begin() + static_cast<std::ptrdiff_t>(first),
        lacing.begin() + static_cast<std::ptrdiff_t>(std::min(first + 255, lacing.size())));
    size_t bodyBytes = 0;
    for (uint8_t s : pageLacing) bodyBytes += s;
    const Bytes body(rest.begin() + static_cast<std::ptrdiff_t>(used),
                     rest.begin() + static_cast<std::ptrdiff_t>(used + bodyBytes));
    append(f, oggPage(kSerial, sequence++, first ? 0x01 : 0x00, pageLacing, body));
    used += bodyBytes;
  }
  return f;
}

}  // namespace qv::test

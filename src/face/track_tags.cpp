/*
 * Parses tag bytes already in memory: each format parser takes the file's head or tail as a span,
 * compares every length with the bytes left before slicing, and gives empty texts when its magic
 * or layout is not met. tagsFromBytes takes the first parser result with any text, with a second
 * try for FLAC behind an ID3v2 tag; readTrackTags fills head and tail from the file, and withTags
 * and titleTexts lay the results over the file-name split.
 */
#include "face/track_tags.h"

#include <algorithm>
#include <vector>

#include "platform/system/files.h"
#include "util/path.h"
#include "util/text.h"
#include "util/utf.h"

namespace qv::face {

namespace {

using Bytes = std::span<const uint8_t>;

// Reads count bytes as one big-endian number; callers keep count at most 4 and have already
// checked that at + count lies inside b. Example: 01 02 03 gives 0x010203, or 66051.
uint32_t bigEndian(Bytes b, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | b[at + i];
  return value;
}

uint32_t littleEndian32(Bytes b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Four 7-bit bytes, as ID3v2 stores sizes.
uint32_t syncsafe(Bytes b, size_t at) {
  // Only the low seven bits of each byte count. Example: 00 00 02 01 gives 2 * 128 + 1 = 257.
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 7) | (b[at + i] & 0x7F);
  return value;
}

bool startsWith(Bytes b, std::string_view magic) {
  return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin(),
                                                [](char m, uint8_t c) { return uint8_t(m) == c; });
}

std::u16string latin1(Bytes b) {
  std::u16string text;
  for (uint8_t c : b) text.push_back(c);
  return text;
}

std::u16string utf8(Bytes b) {
  return util::fromUtf8({reinterpret_cast<const char*>(b.data()), b.size()});
}

// Up to the first zero unit, without the spaces that pad fixed fields.
std::u16string tidy(std::u16string text) {
  text = std::u16string(util::upToZero(text));
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\r' || text.back() == u'\n'))
    text.pop_back();
  return text;
}

std::u16string utf16(Bytes b, bool bigEndianUnits) {
  std::u16string text;
  // Bytes are taken in pairs, so an odd last byte is dropped; a zero unit ends the text.
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    const uint16_t unit =
        bigEndianUnits ? uint16_t(b[i] << 8 | b[i + 1]) : uint16_t(b[i] | b[i + 1] << 8);
    if (unit == 0) break;
    text.push_back(static_cast<char16_t>(unit));
  }
  return text;
}

// ---- ID3v2 ----

// Takes out the zero byte ID3v2's unsynchronisation puts after each 0xFF.
std::vector<uint8_t> resynchronised(Bytes b) {
  std::vector<uint8_t> out;
  out.reserve(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    out.push_back(b[i]);
    if (b[i] == 0xFF && i + 1 < b.size() && b[i + 1] == 0x00) ++i;
  }
  return out;
}

std::u16string id3Text(Bytes frame) {
  if (frame.empty()) return {};
  const uint8_t encoding = frame[0];
  const Bytes text = frame.subspan(1);
  switch (encoding) {
    case 0:
      return tidy(latin1(text));
    case 1:  // UTF-16 with a byte-order mark; without one, little-endian
      if (text.size() >= 2 && text[0] == 0xFE && text[1] == 0xFF)
        return tidy(utf16(text.subspan(2), true));
      if (text.size() >= 2 && text[0] == 0xFF && text[1] == 0xFE)
        return tidy(utf16(text.subspan(2), false));
      return tidy(utf16(text, false));
    case 2:
      return tidy(utf16(text, true));
    case 3:
      return tidy(utf8(text));
    default:
      return {};
  }
}

// The frames of a tag body (after the header and any extended header).
TagTexts id3Frames(Bytes body, int version) {
  TagTexts tags;
  // Version 2 frame headers hold a 3-byte id and size; versions 3 and 4 hold a 4-byte id and size
  // and 2 flag bytes.
  const size_t headerSize = version == 2 ? 6 : 10;
  const size_t idSize = version == 2 ? 3 : 4;
  size_t at = 0;
  while (at + headerSize <= body.size()) {
    if (body[at] == 0) break;  // padding
    const Bytes id = body.subspan(at, idSize);
    uint32_t size = version == 2   ? bigEndian(body, at + 3, 3)
                    : version == 3 ? bigEndian(body, at + 4, 4)
                                   : syncsafe(body, at + 4);
    const uint16_t flags = version == 2 ? 0 : uint16_t(bigEndian(body, at + 8, 2));
    at += headerSize;
    if (size > body.size() - at) break;  // claims more than the tag holds: refused
    Bytes data = body.subspan(at, size);
    at += size;
    // A later title or artist frame replaces an earlier one; other frames are passed over, at
    // having already moved past them.
    const bool isTitle = startsWith(id, version == 2 ? "TT2" : "TIT2");
    const bool isArtist = startsWith(id, version == 2 ? "TP1" : "TPE1");
    if (!isTitle && !isArtist) continue;
    // Compressed or encrypted frames are not read.
    const uint16_t unreadable = version == 3 ? 0x00C0 : version == 4 ? 0x000C : 0;
    if (flags & unreadable) continue;
    std::vector<uint8_t> plain;
    if (version == 4 && (flags & 0x0001)) {  // a data length indicator first
      if (data.size() < 4) continue;
      data = data.subspan(4);
    }
    // Version 4 marks unsynchronisation per frame; plain owns the rebuilt bytes for as long as
    // data points at them.
    if (version == 4 && (flags & 0x0002)) {
      plain = resynchronised(data);
      data = plain;
    }
    (isTitle ? tags.title : tags.artist) = id3Text(data);
  }
  return tags;
}

TagTexts id3v2Tags(Bytes head) {
  if (head.size() < 10 || !startsWith(head, "ID3")) return {};
  // Byte 3 is the major version, byte 5 the flags, and bytes 6 to 9 the syncsafe size of the tag
  // after its 10-byte header.
  const int version = head[3];
  if (version < 2 || version > 4) return {};
  const uint8_t flags = head[5];
  // A tag larger than the head read is cut to what was read, so its last frames may be refused by
  // the size check in id3Frames.
  const uint32_t size = syncsafe(head, 6);
  // What was read of the tag; its frames are checked against this.
  Bytes body = head.subspan(10, std::min<size_t>(size, head.size() - 10));
  std::vector<uint8_t> plain;
  if (version < 4 && (flags & 0x80)) {  // the whole tag unsynchronised
    plain = resynchronised(body);
    body = plain;
  }
  if (version >= 3 && (flags & 0x40)) {  // an extended header to step over
    if (body.size() < 4) return {};
    // Version 3's extended-header size leaves out its own 4 size bytes and version 4's counts
    // them, hence the + 4 for version 3 only.
    const size_t extended = version == 3 ? size_t{bigEndian(body, 0, 4)} + 4 : syncsafe(body, 0);
    if (extended > body.size()) return {};
    body = body.subspan(extended);
  }
  return id3Frames(body, version);
}

// ---- Vorbis comments ----

TagTexts vorbisComments(Bytes b) {
  TagTexts tags;
  // Layout: a little-endian vendor length and vendor text, a comment count, then length-prefixed
  // KEY=value comments. Each check compares with the bytes left, so no sum can overflow.
  if (b.size() < 4) return tags;
  const uint32_t vendor = littleEndian32(b, 0);
  if (vendor > b.size() - 4) return tags;
  size_t at = 4 + size_t{vendor};
  if (b.size() - at < 4) return tags;
  const uint32_t count = littleEndian32(b, at);
  at += 4;
  // The count is only a bound: the loop ends where the bytes do.
  for (uint32_t i = 0; i < count && b.size() - at >= 4; ++i) {
    const uint32_t length = littleEndian32(b, at);
    at += 4;
    if (length > b.size() - at) break;
    const Bytes comment = b.subspan(at, length);
    at += length;
    const auto equals = std::find(comment.begin(), comment.end(), uint8_t{'='});
    if (equals == comment.end()) continue;
    const std::u16string key = latin1(comment.first(size_t(equals - comment.begin())));
    const Bytes value = comment.subspan(size_t(equals - comment.begin()) + 1);
    // The first of several titles or artists is the one shown.
    if (util::CompareNames(key, u"title") == 0 && tags.title.empty())
      tags.title = tidy(utf8(value));
    else if (util::CompareNames(key, u"artist") == 0 && tags.artist.empty())
      tags.artist = tidy(utf8(value));
  }
  return tags;
}

TagTexts flacTags(Bytes head) {
  if (!startsWith(head, "fLaC")) return {};
  // Each block header is one byte (top bit marks the last block, low 7 bits the type) and a 24-bit
  // big-endian length; the first type 4 block holds the Vorbis comments.
  size_t at = 4;
  while (head.size() - at >= 4) {
    const bool last = head[at] & 0x80;
    const int type = head[at] & 0x7F;
    const uint32_t length = bigEndian(head, at + 1, 3);
    at += 4;
    if (length > head.size() - at) return {};  // not all read: nothing guessed
    if (type == 4) return vorbisComments(head.subspan(at, length));
    at += length;
    if (last) break;
  }
  return {};
}

// The second packet of the first logical stream of an Ogg file, as far as it
// was read: the comment header of Vorbis and Opus.
std::vector<uint8_t> oggSecondPacket(Bytes b) {
  std::vector<uint8_t> packet;
  // A lacing value below 255 ends a packet. Only pages with the first page's serial number count;
  // packet 0 is passed over and packet 1 is gathered across pages.
  int packetIndex = 0;
  size_t at = 0;
  uint32_t serial = 0;
  bool first = true;
  while (b.size() - at >= 27 && startsWith(b.subspan(at), "OggS")) {
    const uint32_t pageSerial = littleEndian32(b, at + 14);
    const size_t segments = b[at + 26];
    if (b.size() - at - 27 < segments) break;
    const Bytes table = b.subspan(at + 27, segments);
    size_t data = at + 27 + segments;
    if (first) serial = pageSerial;
    first = false;
    for (uint8_t lace : table) {
      // take is clamped to the bytes left, so data never passes b.size() and a page cut short at
      // the end of head adds only what was read.
      const size_t take = std::min<size_t>(lace, b.size() - data);
      if (pageSerial == serial && packetIndex == 1)
        packet.insert(packet.end(), b.begin() + long(data), b.begin() + long(data + take));
      data += take;
      // Example: laces 255, 255 and 10 of packet 1 append 510 + 10 = 520 bytes, and the 10 ends
      // the packet and returns it.
      if (lace < 255 && pageSerial == serial && ++packetIndex > 1) return packet;
    }
    at = data;
  }
  return packet;  // cut where the bytes ended
}

TagTexts oggTags(Bytes head) {
  if (!startsWith(head, "OggS")) return {};
  const std::vector<uint8_t> packet = oggSecondPacket(head);
  const Bytes p(packet);
  // The Vorbis packet opens with 7 bytes (type 3 and "vorbis"), the Opus one with 8; the same
  // comment layout follows.
  if (startsWith(p, "\x03vorbis")) return vorbisComments(p.subspan(7));
  if (startsWith(p, "OpusTags")) return vorbisComments(p.subspan(8));
  return {};
}

// ---- At the end: APE and ID3v1 ----

TagTexts apeTags(Bytes tail) {
  // The footer ends the file, or comes just before an ID3v1 tag.
  for (size_t skip : {size_t{0}, size_t{128}}) {
    if (tail.size() < 32 + skip) continue;
    const Bytes footer = tail.subspan(tail.size() - skip - 32, 32);
    if (!startsWith(footer, "APETAGEX")) continue;
    const uint32_t size = littleEndian32(footer, 12);  // items and footer
    const uint32_t count = littleEndian32(footer, 16);
    if (size < 32 || size > tail.size() - skip) return {};
    // Example: size 100, skip 0 and a 4096-byte tail put the items at 3996, 68 bytes long, just
    // before the footer.
    const Bytes items = tail.subspan(tail.size() - skip - size, size - 32);
    TagTexts tags;
    size_t at = 0;
    // Each item holds a 32-bit value length, 32-bit flags, a zero-ended key, then the value; a
    // later title or artist replaces an earlier one.
    for (uint32_t i = 0; i < count && items.size() - at >= 8; ++i) {
      const uint32_t length = littleEndian32(items, at);
      const uint32_t flags = littleEndian32(items, at + 4);
      at += 8;
      const auto end = std::find(items.begin() + long(at), items.end(), uint8_t{0});
      if (end == items.end()) break;
      const std::u16string key = latin1(items.subspan(at, size_t(end - items.begin()) - at));
      at = size_t(end - items.begin()) + 1;
      if (length > items.size() - at) break;
      const Bytes value = items.subspan(at, length);
      at += length;
      if ((flags & 0x06) != 0) continue;  // binary or external, not text
      if (util::CompareNames(key, u"title") == 0) tags.title = tidy(utf8(value));
      if (util::CompareNames(key, u"artist") == 0) tags.artist = tidy(utf8(value));
    }
    return tags;
  }
  return {};
}

TagTexts id3v1Tags(Bytes tail) {
  if (tail.size() < 128) return {};
  const Bytes tag = tail.subspan(tail.size() - 128);
  if (!startsWith(tag, "TAG")) return {};
  // The fixed record holds "TAG", a 30-byte title and a 30-byte artist; tidy cuts the zero bytes
  // and spaces that pad them.
  return {tidy(latin1(tag.subspan(3, 30))), tidy(latin1(tag.subspan(33, 30)))};
}

}  // namespace

TrackName withTags(TrackName fromName, const TagTexts& tags) {
  if (!tags.title.empty()) fromName.title = tags.title;
  if (!tags.artist.empty()) fromName.artist = tags.artist;
  return fromName;
}

TrackName titleTexts(std::optional<std::u16string_view> currentEntryPath,
                     const std::optional<TagTexts>& tags) {
  if (!currentEntryPath)
    return {std::u16string(kUnknownArtist), std::u16string(kEmptyPlaylistTitle)};
  const TrackName fromName = splitTrackName(*currentEntryPath);
  return tags ? withTags(fromName, *tags) : fromName;
}

TagTexts tagsFromBytes(std::span<const uint8_t> head, std::span<const uint8_t> tail) {
  // All five parsers run before the loop starts, since the list is built first; the first result
  // with any text wins.
  for (TagTexts tags :
       {id3v2Tags(head), flacTags(head), oggTags(head), apeTags(tail), id3v1Tags(tail)})
    if (!tags.empty()) return tags;
  // A FLAC file may start with an ID3v2 tag that holds no titles.
  if (startsWith(head, "ID3") && head.size() >= 10) {
    // skip steps over the 10-byte header and the syncsafe size: size bytes 00 00 02 01 give 10 +
    // 257 = 267.
    const size_t skip = 10 + size_t{syncsafe(head, 6)};
    if (skip < head.size()) return flacTags(head.subspan(skip));
  }
  return {};
}

TagTexts readTrackTags(std::u16string_view path) {
  // Pipes and devices would block or never end; songs are regular files.
  if (!platform::isRegularFile(path)) return {};
  platform::File file = platform::File::openForReading(path);
  // A file that did not open is given size -1, so one check covers both failures.
  const int64_t size = file ? file.size() : -1;
  if (size < 0) return {};
  const auto total = static_cast<uint64_t>(size);
  // The head takes at most 60 KiB, 64 KiB less the tail's 4 KiB, so both together stay within
  // kMaxTagReadBytes.
  const size_t headBytes =
      static_cast<size_t>(std::min<uint64_t>(total, kMaxTagReadBytes - kTagTailBytes));
  std::vector<uint8_t> head(headBytes);
  const int64_t gotHead = file.read(head.data(), head.size());
  if (gotHead < 0) return {};
  head.resize(static_cast<size_t>(gotHead));
  std::vector<uint8_t> tail;
  // Example: a 100000-byte file gives a 61440-byte head and its last 4096 bytes as tail; a
  // 50000-byte file is read whole.
  if (total > headBytes) {
    const size_t tailBytes =
        static_cast<size_t>(std::min<uint64_t>(total - headBytes, kTagTailBytes));
    tail.resize(tailBytes);
    // When the seek fails only the head is parsed, so tags at the end are not found.
    if (file.seek(static_cast<int64_t>(total - tailBytes), platform::SeekOrigin::Begin) < 0)
      return tagsFromBytes(head, {});
    const int64_t gotTail = file.read(tail.data(), tail.size());
    tail.resize(gotTail < 0 ? 0 : static_cast<size_t>(gotTail));
  } else {
    tail = head;  // the whole file was read
  }
  return tagsFromBytes(head, tail);
}

}  // namespace qv::face

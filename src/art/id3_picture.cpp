#include "art/id3_picture.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qv::art {

namespace {

constexpr size_t kTagHeaderBytes = 10;
constexpr uint8_t kTagUnsynchronised = 0x80;
constexpr uint8_t kTagExtendedHeader = 0x40;
constexpr uint8_t kTagCompressed22 = 0x40;  // version 2.2: no known compression exists
constexpr uint8_t kTagFooter24 = 0x10;

struct TagHeader {
  uint8_t major = 0;
  uint8_t flags = 0;
  uint32_t size = 0;  // bytes after the header, without a footer
};

uint32_t bigEndian(std::span<const uint8_t> b) {
  uint32_t value = 0;
  for (uint8_t byte : b) value = (value << 8) | byte;
  return value;
}

// Four bytes of seven bits each; false when a high bit is set.
bool syncsafe(std::span<const uint8_t> b, uint32_t& value) {
  value = 0;
  for (uint8_t byte : b.first(4)) {
    if (byte & 0x80) return false;
    value = (value << 7) | byte;
  }
  return true;
}

std::optional<TagHeader> readTagHeader(FileBytes& file) {
  std::array<uint8_t, kTagHeaderBytes> h{};
  if (!file.read(0, h) || h[0] != 'I' || h[1] != 'D' || h[2] != '3') return std::nullopt;
  TagHeader header{h[3], h[5], 0};
  if (header.major < 2 || header.major > 4 || h[4] == 0xFF) return std::nullopt;
  if (!syncsafe(std::span(h).subspan(6), header.size)) return std::nullopt;
  return header;
}

// Undoes unsynchronisation in place (every 0xFF 0x00 pair stands for 0xFF);
// the length of what is left.
size_t resynchronise(std::span<uint8_t> data) {
  size_t kept = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    data[kept++] = data[i];
    if (data[i] == 0xFF && i + 1 < data.size() && data[i + 1] == 0x00) ++i;
  }
  return kept;
}

// Skips a text ended by a zero: one zero byte in ISO-8859-1 and UTF-8
// (encodings 0 and 3), a zero code unit in UTF-16 (1 and 2). False when the
// end is missing.
bool skipText(std::span<const uint8_t> data, size_t& at, uint8_t encoding) {
  const size_t unit = encoding == 1 || encoding == 2 ? 2 : 1;
  if (at > data.size()) return false;
  for (size_t i = at; data.size() - i >= unit; i += unit) {
    if (data[i] == 0 && (unit == 1 || data[i + 1] == 0)) {
      at = i + unit;
      return true;
    }
  }
  return false;
}

// APIC: encoding, MIME type ended by a zero, picture type, description, data.
// PIC (2.2): encoding, three-letter format, picture type, description, data.
// data lies inside the tag's block, which the choice may keep.
void offerPictureFrame(const SharedBlock& tag, std::span<const uint8_t> data,
                       bool threeLetterFormat, PictureChoice& choice) {
  if (data.empty()) return;
  const uint8_t encoding = data[0];
  size_t at = 1;
  if (threeLetterFormat)
    at += 3;
  else if (!skipText(data, at, 0))
    return;
  if (at >= data.size()) return;
  const uint8_t type = data[at++];
  if (!skipText(data, at, encoding)) return;
  choice.offer(type, tag, data.subspan(at));
}

// Frame flags of 2.3 and 2.4 (second flag byte) that change the frame's data.
struct FrameFlags {
  bool unreadable = false;  // compressed or encrypted
  size_t leadingBytes = 0;  // group id, data length indicator
  bool unsynchronised = false;
};

FrameFlags frameFlags(uint8_t major, uint8_t format, bool tagUnsynchronised) {
  FrameFlags f;
  if (major == 3) {
    f.unreadable = format & 0xC0;
    f.leadingBytes = format & 0x20 ? 1 : 0;
  } else {
    f.unreadable = format & 0x0C;
    f.leadingBytes = (format & 0x40 ? 1 : 0) + (format & 0x01 ? 4 : 0);
    f.unsynchronised = tagUnsynchronised || (format & 0x02);
  }
  return f;
}

void offerFrame(const SharedBlock& tag, std::span<uint8_t> data, uint8_t major, uint8_t format,
                bool tagUnsynchronised, PictureChoice& choice) {
  const FrameFlags f = frameFlags(major, format, tagUnsynchronised);
  if (f.unreadable || f.leadingBytes > data.size()) return;
  data = data.subspan(f.leadingBytes);
  // In place: the frame's own bytes only, which no later frame reads.
  if (f.unsynchronised) data = data.first(resynchronise(data));
  offerPictureFrame(tag, data, false, choice);
}

// The frames of a tag body (after any extended header).
void readFrames(const SharedBlock& tag, std::span<uint8_t> body, uint8_t major,
                bool tagUnsynchronised, PictureChoice& choice) {
  const size_t headerBytes = major == 2 ? 6 : 10;
  const std::string_view pictureId = major == 2 ? "PIC" : "APIC";
  size_t at = 0;
  while (body.size() - at >= headerBytes && !choice.settled()) {
    const std::span<const uint8_t> h = body.subspan(at, headerBytes);
    if (h[0] == 0) return;  // padding
    uint32_t size = 0;
    if (major == 2)
      size = bigEndian(h.subspan(3, 3));
    else if (major == 3)
      size = bigEndian(h.subspan(4, 4));
    else if (!syncsafe(h.subspan(4), size))
      return;
    if (size > body.size() - at - headerBytes) return;
    const std::span<uint8_t> data = body.subspan(at + headerBytes, size);
    const std::string_view id(reinterpret_cast<const char*>(h.data()), pictureId.size());
    if (id == pictureId) {
      if (major == 2)
        offerPictureFrame(tag, data, true, choice);
      else
        offerFrame(tag, data, major, h[9], tagUnsynchronised, choice);
    }
    at += headerBytes + size;
  }
}

// Bytes of the extended header at the start of the body; none when it does not fit.
std::optional<size_t> extendedHeaderBytes(std::span<const uint8_t> body, uint8_t major) {
  if (body.size() < 4) return std::nullopt;
  uint32_t size = 0;
  if (major == 3) {
    size = bigEndian(body.first(4)) + 4;  // the size leaves out its own four bytes
  } else if (!syncsafe(body, size)) {
    return std::nullopt;
  }
  if (size < 4 || size > body.size()) return std::nullopt;
  return size;
}

}  // namespace

uint64_t id3TagLength(FileBytes& file) {
  const std::optional<TagHeader> header = readTagHeader(file);
  if (!header) return 0;
  const bool footer = header->major == 4 && (header->flags & kTagFooter24);
  return kTagHeaderBytes + uint64_t{header->size} + (footer ? kTagHeaderBytes : 0);
}

void findId3Pictures(FileBytes& file, uint64_t maxTagBytes, PictureChoice& choice) {
  const std::optional<TagHeader> header = readTagHeader(file);
  if (!header) return;
  if (header->major == 2 && (header->flags & kTagCompressed22)) return;
  const SharedBlock body = std::make_shared<std::vector<uint8_t>>();
  if (!file.readBlock(kTagHeaderBytes, header->size, maxTagBytes, *body)) return;
  const bool unsynchronised = header->flags & kTagUnsynchronised;
  // Before 2.4 unsynchronisation covers the whole tag, frame headers included.
  if (unsynchronised && header->major < 4) body->resize(resynchronise(*body));
  std::span<uint8_t> frames(*body);
  if (header->major > 2 && (header->flags & kTagExtendedHeader)) {
    const std::optional<size_t> skip = extendedHeaderBytes(frames, header->major);
    if (!skip) return;
    frames = frames.subspan(*skip);
  }
  readFrames(body, frames, header->major, unsynchronised && header->major == 4, choice);
}

}  // namespace qv::art

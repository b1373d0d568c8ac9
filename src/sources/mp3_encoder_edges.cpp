/*
 * Finds an MP3 file's encoder delay and padding, the samples an encoder adds around the music, so
 * playback can skip them. They come from a LAME-style tag after the first frame's Xing or Info
 * block, or from an iTunSMPB comment frame in an ID3v2 tag. playWindow then combines them with
 * libmad's own delay and the decoded sample count into the range of samples to play. Each reader
 * checks bounds against the given length and returns nullopt on anything it does not recognise.
 */
#include "sources/mp3_encoder_edges.h"

#include <algorithm>
#include <cstring>

namespace qv::sources {
namespace {

constexpr size_t kLameTagBytes = 24;
constexpr size_t kLameEdgesOffset = 21;  // 12 bits delay, 12 bits padding
constexpr size_t kId3v2HeaderBytes = 10;
constexpr size_t kId3v2FrameHeaderBytes = 10;

uint32_t bigEndian32(const uint8_t* b) {
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// Seven bits per byte, top bits ignored: bytes 00 00 02 01 give 2 * 128 + 1 = 257.
uint32_t syncsafe32(const uint8_t* b) {
  return (uint32_t{b[0] & 0x7Fu} << 21) | (uint32_t{b[1] & 0x7Fu} << 14) |
         (uint32_t{b[2] & 0x7Fu} << 7) | (b[3] & 0x7Fu);
}

size_t xingOffset(const FrameHeader& header) {
  // The tag follows the 4-byte frame header and the side information, whose length depends on MPEG
  // version and channel count.
  return 4 + static_cast<size_t>(sideInfoLength(header.mpegVersion, header.channels));
}

bool tagAt(const uint8_t* frame, size_t length, size_t at, const char* name) {
  // The length check comes first, so memcmp never reads past the frame.
  return length >= at + 4 && std::memcmp(frame + at, name, 4) == 0;
}

// Hex fields of the comment text, as iTunes writes them: " 00000000 00000240 0000057C ...".
bool parseHexFields(const char* text, size_t length, uint64_t* fields, size_t wanted) {
  size_t got = 0, i = 0;
  while (got < wanted) {
    while (i < length && text[i] == ' ') ++i;
    // Text that ends before the wanted number of fields fails the parse.
    if (i == length) return false;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < length && text[i] != ' ' && text[i] != '\0'; ++i, ++digits) {
      const char c = text[i];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      // A 17th digit would shift bits out of the 64-bit value, so it fails instead.
      if (d < 0 || digits == 16) return false;
      value = (value << 4) | static_cast<uint64_t>(d);
    }
    if (digits == 0) return false;
    fields[got++] = value;
  }
  return true;
}

// One character of a comment: a byte, or a UTF-16 code unit of either byte order read as ASCII
// where one of its bytes is zero (anything else cannot be a hex digit and reads as 0x80).
// Byte-order marks read as kSkip, the terminator as 0.
constexpr uint16_t kSkip = 0x100;
uint16_t commentChar(const uint8_t* at, bool wide) {
  if (!wide) return at[0];
  if ((at[0] == 0xFF && at[1] == 0xFE) || (at[0] == 0xFE && at[1] == 0xFF)) return kSkip;
  // A unit with one zero byte reads as its other byte in either byte order; two zero bytes give 0,
  // the terminator.
  if (at[0] == 0 || at[1] == 0) return static_cast<uint16_t>(at[0] | at[1]);
  return 0x80;
}

// The text of a COMM frame body whose description is "iTunSMPB"; false for any other comment.
bool itunesCommentText(const uint8_t* body, size_t length, char* text, size_t& textLength) {
  if (length < 4) return false;
  // Encodings 1 and 2 are UTF-16; any other encoding byte is read byte by byte.
  const bool wide = body[0] == 1 || body[0] == 2;
  const size_t unit = wide ? 2 : 1;
  size_t i = 4;  // encoding, language
  char description[9] = {};
  size_t d = 0;
  for (; i + unit <= length; i += unit) {
    const uint16_t c = commentChar(body + i, wide);
    if (c == 0) break;
    if (c == kSkip) continue;
    if (d == 8) return false;
    description[d++] = static_cast<char>(c);
  }
  // Running out of body before the description's terminator fails; the 9-byte compare includes the
  // NUL, so only exactly "iTunSMPB" matches.
  if (i + unit > length || std::memcmp(description, "iTunSMPB", 9) != 0) return false;
  textLength = 0;
  // At most 255 characters are kept, fitting the caller's 256-byte buffer; longer text is cut, not
  // rejected.
  for (i += unit; i + unit <= length && textLength < 255; i += unit) {
    const uint16_t c = commentChar(body + i, wide);
    if (c == 0) break;
    if (c != kSkip) text[textLength++] = static_cast<char>(c);
  }
  return true;
}

}  // namespace

bool isInfoFrame(const FrameHeader& header, const uint8_t* frame, size_t length) {
  if (frame == nullptr) return false;
  const size_t at = xingOffset(header);
  // VBRI sits at its own fixed offset rather than after the side information.
  return tagAt(frame, length, at, "Xing") || tagAt(frame, length, at, "Info") ||
         tagAt(frame, length, kVbriTagOffset, "VBRI");
}

std::optional<EncoderEdges> lameTagEdges(const FrameHeader& header, const uint8_t* frame,
                                         size_t length) {
  if (frame == nullptr) return std::nullopt;
  size_t at = xingOffset(header);
  if (!tagAt(frame, length, at, "Xing") && !tagAt(frame, length, at, "Info")) return std::nullopt;
  if (length < at + 8) return std::nullopt;
  const uint32_t flags = bigEndian32(frame + at + 4);
  at += 8;
  // Each set flag bit means an optional field precedes the LAME tag; flags 0x0F skip 4 + 4 + 100 +
  // 4 = 112 bytes.
  if (flags & 1) at += 4;    // frame count
  if (flags & 2) at += 4;    // byte count
  if (flags & 4) at += 100;  // seek table
  if (flags & 8) at += 4;    // quality
  if (length < at + kLameTagBytes) return std::nullopt;
  const uint8_t* tag = frame + at;
  if (std::memcmp(tag, "LAME", 4) != 0 && std::memcmp(tag, "L3.9", 4) != 0 &&
      std::memcmp(tag, "Lavc", 4) != 0 && std::memcmp(tag, "Lavf", 4) != 0)
    return std::nullopt;
  const uint8_t* e = tag + kLameEdgesOffset;
  EncoderEdges edges;
  // Three bytes hold two 12-bit numbers: bytes 24 02 3C give delay 0x240 and padding 0x23C, each
  // at most 4095.
  edges.delay = (uint32_t{e[0]} << 4) | (e[1] >> 4);
  edges.padding = ((uint32_t{e[1]} & 0x0F) << 8) | e[2];
  return edges;
}

std::optional<EncoderEdges> itunesGaplessEdges(const uint8_t* tag, size_t length) {
  if (tag == nullptr || length < kId3v2HeaderBytes || std::memcmp(tag, "ID3", 3) != 0)
    return std::nullopt;
  const uint8_t version = tag[3];
  const uint8_t flags = tag[5];
  // Only versions 3 and 4 are read, and a tag with flag 0x80 set is refused.
  if ((version != 3 && version != 4) || (flags & 0x80) != 0) return std::nullopt;
  // The stored size excludes the 10-byte header; end is also capped at the bytes actually given.
  const size_t end = std::min(length, kId3v2HeaderBytes + size_t{syncsafe32(tag + 6)});
  size_t at = kId3v2HeaderBytes;
  if ((flags & 0x40) != 0) {  // extended header
    if (end < at + 4) return std::nullopt;
    // Version 4 stores a syncsafe size that counts itself; version 3 stores a plain size without
    // its own 4 bytes, hence + 4.
    const size_t size = version == 4 ? syncsafe32(tag + at) : bigEndian32(tag + at) + 4;
    at += size;
  }
  // A zero byte where a frame ID should start marks padding and ends the frames.
  while (at + kId3v2FrameHeaderBytes <= end && tag[at] != 0) {
    const uint8_t* frame = tag + at;
    const size_t size = version == 4 ? syncsafe32(frame + 4) : bigEndian32(frame + 4);
    // Written as a subtraction, which the loop condition keeps non-negative, so a huge size cannot
    // overflow a sum.
    if (size > end - at - kId3v2FrameHeaderBytes) return std::nullopt;
    char text[256];
    size_t textLength = 0;
    uint64_t fields[4];
    if (std::memcmp(frame, "COMM", 4) == 0 &&
        itunesCommentText(frame + kId3v2FrameHeaderBytes, size, text, textLength)) {
      // The first iTunSMPB comment decides: a malformed one gives nullopt without searching
      // further. Its first hex field is skipped; the second and third must fit 32 bits.
      if (!parseHexFields(text, textLength, fields, 4) || fields[1] > UINT32_MAX ||
          fields[2] > UINT32_MAX)
        return std::nullopt;
      return EncoderEdges{static_cast<uint32_t>(fields[1]), static_cast<uint32_t>(fields[2]),
                          fields[3]};
    }
    at += kId3v2FrameHeaderBytes + size;
  }
  return std::nullopt;
}

PlayWindow playWindow(const std::optional<EncoderEdges>& edges, int64_t decodedSamples) {
  if (!edges) return {};
  PlayWindow window;
  // Playing starts past the encoder's delay plus libmad's own decoding delay.
  window.first = int64_t{edges->delay} + kLibmadDelaySamples;
  // A known music length gives the end directly; the 2^62 bound keeps the cast and the addition
  // within int64.
  if (edges->musicSamples > 0 && edges->musicSamples < (uint64_t{1} << 62)) {
    window.end = window.first + static_cast<int64_t>(edges->musicSamples);
  } else if (decodedSamples >= 0) {
    // Otherwise the end is the decoded count shifted by libmad's delay, less the padding; a
    // negative decodedSamples means unknown, and end keeps its default.
    window.end = decodedSamples + kLibmadDelaySamples - int64_t{edges->padding};
  }
  // When the decoded count is known, an end that is negative or beyond it becomes that count.
  if (decodedSamples >= 0 && (window.end < 0 || window.end > decodedSamples))
    window.end = decodedSamples;
  // An empty or inverted window, or one starting at or past the decoded samples, falls back to the
  // default window, as with no edges.
  if (window.end >= 0 && window.end <= window.first) return {};
  if (decodedSamples >= 0 && window.first >= decodedSamples) return {};
  return window;
}

}  // namespace qv::sources

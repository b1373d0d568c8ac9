/*
 * Converts between UTF-8 bytes and UTF-16 so that any byte string survives the round trip.
 * fromUtf8 decodes each valid sequence through decodeOne and appendUtf16 and turns every other
 * byte into a lone surrogate at kEscapeBase plus the byte. toUtf8 rebuilds surrogate pairs,
 * restores escaped bytes and encodes everything else through appendUtf8. toReadableUtf8 first
 * replaces lone surrogates, escapes included, with U+FFFD and then calls toUtf8. fileUrl
 * percent-encodes the output of toUtf8.
 */
#include "util/utf.h"

#include <cstdint>

namespace qv::util {

namespace {

// Only bytes 0x80..0xFF are ever escaped, because ASCII bytes are always copied as they are, so
// escapes occupy U+DC80..U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) <-> 0xDC00 + b
constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// Length of the valid sequence starting at bytes[at] and its code point, or 0
// when the lead byte does not start a valid sequence there.
size_t decodeOne(std::string_view bytes, size_t at, char32_t& codePoint) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[at + i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint8_t secondLow = 0x80, secondHigh = 0xBF;  // tighter ranges exclude overlongs etc.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A second byte below 0xA0 after 0xE0 would encode a value below U+0800, which fits in two
    // bytes.
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;  // U+D800..U+DFFF are not characters
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // The caller guarantees at < size, so this checks that the whole sequence fits before any of its
  // following bytes is read.
  if (bytes.size() - at < length) return 0;
  if (byte(1) < secondLow || byte(1) > secondHigh) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!isContinuation(byte(i))) return 0;
  }
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. For
  // C3 A9 this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
  codePoint = value;
  return length;
}

void appendUtf16(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
    return;
  }
  codePoint -= 0x10000;
  // For U+1F600 the offset is 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D and the low unit
  // is 0xDC00 + 0x200 = 0xDE00.
  out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

bool isHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string fromUtf8(std::string_view bytes) {
  std::u16string out;
  // Each input byte yields at most one UTF-16 unit (two units only for four bytes), so the byte
  // count is enough space.
  out.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[at]);
    // ASCII is copied directly; it is never escaped.
    if (lead < 0x80) {
      out.push_back(lead);
      ++at;
      continue;
    }
    char32_t codePoint = 0;
    const size_t length = decodeOne(bytes, at, codePoint);
    if (length == 0) {
      // Escape only the lead byte and resynchronise at the next one, so the
      // bytes that follow are judged on their own.
      out.push_back(static_cast<char16_t>(kEscapeBase + lead));
      ++at;
      continue;
    }
    appendUtf16(out, codePoint);
    at += length;
  }
  return out;
}

std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A valid pair is tested first, so a low surrogate that completes a pair is never mistaken for
    // an escaped byte.
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      const char32_t codePoint = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      appendUtf8(out, codePoint);
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      out.push_back(static_cast<char>(unit - kEscapeBase));
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

std::string toReadableUtf8(std::u16string_view text) {
  // The replacement works on a copy, so toUtf8 never sees a lone surrogate and therefore restores
  // no raw bytes.
  std::u16string readable(text);
  for (size_t i = 0; i < readable.size(); ++i) {
    if (isHighSurrogate(readable[i]) && i + 1 < readable.size() && isLowSurrogate(readable[i + 1]))
      ++i;
    else if (isHighSurrogate(readable[i]) || isLowSurrogate(readable[i]))
      readable[i] = static_cast<char16_t>(kReplacement);
  }
  return toUtf8(readable);
}

std::string fileUrl(std::u16string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The input is the byte form from toUtf8, so an escaped byte 0xE9 becomes "%E9" and a space
  // becomes "%20".
  for (const char c : toUtf8(path)) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~' || byte == '/';
    if (plain) {
      url.push_back(c);
    } else {
      url.push_back('%');
      url.push_back(kHex[byte >> 4]);
      url.push_back(kHex[byte & 0xF]);
    }
  }
  return url;
}

}  // namespace qv::util

/*
 * Builds and trims UTF-16 strings: widens ASCII, cuts text at its first zero unit, shortens long
 * names with "..." without splitting a surrogate pair, and formats signed integers with zero
 * padding.
 */
#include "util/text.h"

namespace qv::util {

std::u16string fromAscii(std::string_view ascii) {
  std::u16string out;
  out.reserve(ascii.size());
  for (char c : ascii) out.push_back(static_cast<unsigned char>(c));
  return out;
}

std::u16string_view upToZero(std::u16string_view text) {
  const size_t zero = text.find(u'\0');
  return zero == std::u16string_view::npos ? text : text.substr(0, zero);
}

std::u16string shortened(std::u16string_view text, size_t maxUnits) {
  constexpr std::u16string_view kCut = u"...";
  if (text.size() <= maxUnits) return std::u16string(text);
  size_t keep = maxUnits > kCut.size() ? maxUnits - kCut.size() : 0;
  // A high surrogate at the cut would lose its low half, so one unit fewer is kept: with maxUnits
  // 6, three units are kept, or two when text[2] is a high surrogate.
  if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  return std::u16string(text.substr(0, keep)) + std::u16string(kCut);
}

std::u16string decimal(int64_t value, int minDigits) {
  // Work on the magnitude as unsigned so INT64_MIN needs no special case.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (minDigits > 20) minDigits = 20;  // no int64 needs more; bounds a careless width
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), u'0');
  if (value < 0) digits.insert(digits.begin(), u'-');
  return digits;
}

}  // namespace qv::util

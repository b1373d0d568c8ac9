#pragma once
// Small helpers for the program's UTF-16 text (std::u16string). Copy,
// concatenation and length in code units are std::u16string's own.

#include <cstdint>
#include <string>
#include <string_view>

namespace qv::util {

// Widens an ASCII string unit by unit. Meant for program constants and
// numbers formatted in ASCII; text from outside goes through fromUtf8.
std::u16string fromAscii(std::string_view ascii);

// 'A'..'Z' to 'a'..'z'; every other unit is returned unchanged.
constexpr char16_t toLowerAscii(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

// The text before the first zero unit (all of it when there is none): the
// length a zero-terminated string would have.
std::u16string_view upToZero(std::u16string_view text);

// The most of a name read from a file (a preset's, a playlist entry's) that a
// row or menu item is given: wider than any row can show, so the fitting
// that follows sees a short text while the name itself is kept whole.
inline constexpr size_t kShownNameUnits = 512;

// text when it has at most maxUnits units; else its start followed by "...",
// maxUnits units in all (fewer rather than splitting a surrogate pair).
std::u16string shortened(std::u16string_view text, size_t maxUnits = kShownNameUnits);

// value in decimal, with leading zeros up to minDigits digits (as "%0*i"); a
// minus sign does not count as a digit.
std::u16string decimal(int64_t value, int minDigits = 1);

}  // namespace qv::util

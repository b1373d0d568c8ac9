/*
 * Splits text into paragraphs at line breaks and paragraphs into words at spaces and tabs, then
 * packs words greedily into lines as wide as the caller's measure allows, rejoined with single
 * spaces. fitWithEllipsis shortens text by binary search, first over how many words to keep before
 * the ellipsis, then over how many code units of the first word to keep, and falls back to the
 * ellipsis alone.
 */
#include "platform/graphics/text_layout.h"

#include <functional>

namespace qv::platform {

namespace {

bool isSpace(char16_t c) {
  // Only space and tab separate words; any other character, including other whitespace, belongs to
  // a word.
  return c == u' ' || c == u'\t';
}

std::vector<std::u16string_view> splitWords(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::u16string joinWords(const std::vector<std::u16string_view>& words, size_t count) {
  std::u16string out;
  for (size_t i = 0; i < count; ++i) {
    if (i) out += u' ';
    out += words[i];
  }
  return out;
}

// Paragraphs between CR, LF and CR LF.
std::vector<std::u16string_view> splitParagraphs(std::u16string_view text) {
  // Always yields at least one paragraph, and a trailing break adds an empty one: "a\r\nb\n" gives
  // "a", "b" and "".
  std::vector<std::u16string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    out.push_back(text.substr(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  out.push_back(text.substr(start));
  return out;
}

// A cut that does not split a surrogate pair.
size_t safeCut(std::u16string_view text, size_t n) {
  // Backs off one unit when the unit before the cut is a high surrogate.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  return n;
}

void wrapParagraph(std::u16string_view paragraph, int maxWidth, const TextFormat& format,
                   const MeasureText& measure, std::vector<std::u16string>& lines) {
  const auto words = splitWords(paragraph);
  std::u16string current;
  const auto pushWord = [&](std::u16string_view word) {
    // A word too wide for the line either stands alone and overflows, or, with wordEllipsis,
    // becomes its own shortened line and leaves current empty.
    if (measure(word) <= maxWidth || !format.wordEllipsis)
      current = word;
    else
      lines.push_back(fitWithEllipsis(word, maxWidth, false, measure));
  };
  for (const auto word : words) {
    if (current.empty()) {
      pushWord(word);
      continue;
    }
    std::u16string candidate = current + u' ';
    candidate += word;
    if (measure(candidate) <= maxWidth) {
      current = std::move(candidate);
    } else {
      lines.push_back(std::move(current));
      current.clear();
      pushWord(word);
    }
  }
  // An empty paragraph still gives one empty line, so blank lines keep their height.
  if (!current.empty() || words.empty()) lines.push_back(std::move(current));
}

// The largest n in [low, high] for which fits holds, 0 when none does; fits
// holds up to some n and not beyond it.
size_t longestFitting(size_t low, size_t high, const std::function<bool(size_t)>& fits) {
  size_t found = 0;
  // low starts at 1, so middle is never 0, and the high >= 1 test stops high from wrapping below
  // 0. For a range of 1 to 5 where 3 fits and 4 does not, this tries 3, then 4, and returns 3.
  while (low <= high && high >= 1) {
    const size_t middle = low + (high - low) / 2;
    if (fits(middle)) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

}  // namespace

std::u16string fitWithEllipsis(std::u16string_view text, int maxWidth, bool force,
                               const MeasureText& measure) {
  if (!force && measure(text) <= maxWidth) return std::u16string(text);
  const auto words = splitWords(text);
  // Longer prefixes measure wider, so the longest one that fits is found by
  // halving: a long name costs O(n log n), not a measure per word.
  const size_t most = force ? words.size() : words.size() - (words.empty() ? 0 : 1);
  const auto wordsFit = [&](size_t k) {
    return measure(joinWords(words, k) + std::u16string(kEllipsis)) <= maxWidth;
  };
  if (const size_t k = longestFitting(1, most, wordsFit); k >= 1)
    return joinWords(words, k) + std::u16string(kEllipsis);
  if (!words.empty()) {
    const std::u16string_view first = words[0];
    const auto unitsFit = [&](size_t n) {
      return measure(std::u16string(first.substr(0, safeCut(first, n))) +
                     std::u16string(kEllipsis)) <= maxWidth;
    };
    // The first word is cut to between 1 and size - 1 units, so it is never kept whole.
    if (first.size() >= 2) {
      if (const size_t n = longestFitting(1, first.size() - 1, unitsFit); n >= 1)
        return std::u16string(first.substr(0, safeCut(first, n))) + std::u16string(kEllipsis);
    }
  }
  return std::u16string(kEllipsis);
}

std::vector<std::u16string> layoutLines(std::u16string_view text, int maxWidth, int maxLines,
                                        const TextFormat& format, const MeasureText& measure) {
  std::vector<std::u16string> lines;
  if (!format.wordWrap) {
    std::u16string line(text);
    for (auto& c : line)
      if (c == u'\r' || c == u'\n') c = u' ';
    // Without wrap, maxLines is not used, and CR LF becomes two spaces.
    lines.push_back(format.wordEllipsis ? fitWithEllipsis(line, maxWidth, false, measure) : line);
    return lines;
  }
  for (const auto paragraph : splitParagraphs(text))
    wrapParagraph(paragraph, maxWidth, format, measure, lines);
  if (format.wordEllipsis && maxLines > 0 && static_cast<int>(lines.size()) > maxLines) {
    lines.resize(static_cast<size_t>(maxLines));
    // The last kept line gets the ellipsis even when it fits, dropping words until the remaining
    // words plus the ellipsis fit.
    lines.back() = fitWithEllipsis(lines.back(), maxWidth, true, measure);
  }
  return lines;
}

}  // namespace qv::platform

#pragma once
// Ogg pages of a file's bytes, for tests that damage a stream page by page.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qv::test {

// Where each page starts, walked by the page header ("OggS", then 27 bytes
// whose last is the segment count, the segment table and the body). Stops at
// the first place that is not a whole page.
inline std::vector<size_t> oggPageOffsets(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> pages;
  size_t at = 0;
  while (at + 27 <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0) {
    const size_t segments = bytes[at + 26];
    if (at + 27 + segments > bytes.size()) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    const size_t end = at + 27 + segments + body;
    if (end > bytes.size()) break;
    pages.push_back(at);
    at = end;
  }
  return pages;
}

// The bytes without page `index` (of oggPageOffsets); unchanged when there is
// no such page.
inline std::vector<uint8_t> withoutOggPage(const std::vector<uint8_t>& bytes, size_t index) {
  const std::vector<size_t> pages = oggPageOffsets(bytes);
  if (index >= pages.size()) return bytes;
  const size_t end = index + 1 < pages.size() ? pages[index + 1] : bytes.size();
  std::vector<uint8_t> out(bytes.begin(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(pages[index]));
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
  return out;
}

}  // namespace qv::test

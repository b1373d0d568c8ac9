#include "util/wildcard.h"

#include "util/text.h"

namespace qv::util {

bool matchesWildcard(std::u16string_view pattern, std::u16string_view name) {
  // Greedy scan that returns to the last '*' on a mismatch: each '*' only ever
  // advances, so the cost stays at pattern length times name length.
  size_t p = 0, n = 0;
  size_t starPattern = std::u16string_view::npos, starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || toLowerAscii(pattern[p]) == toLowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::u16string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace qv::util

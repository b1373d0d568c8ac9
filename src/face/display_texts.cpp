/*
 * Builds the face's texts with snprintf into a 48-byte buffer, then converts them to UTF-16. A
 * failed or empty format gives an empty string.
 */
#include "face/display_texts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "util/utf.h"

namespace qv::face {

namespace {
template <typename... Args>
std::u16string format(const char* pattern, Args... args) {
  char buffer[48];
  const int length = std::snprintf(buffer, sizeof buffer, pattern, args...);
  if (length <= 0) return {};
  // snprintf returns the full length even when it truncated, so the copy is cut to the 47
  // characters the buffer holds.
  return util::fromUtf8(std::string(buffer, std::min<size_t>(length, sizeof buffer - 1)));
}
}  // namespace

std::u16string formatTime(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // For example, 3907 seconds gives 65 and 7, shown as "65:07".
  return format("%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
}

std::u16string volumeText(int32_t volume) {
  return format("%i%%", static_cast<int>(volume));
}

std::u16string clockText(int hour, int minute) {
  return format("%02i:%02i", hour, minute);
}

}  // namespace qv::face

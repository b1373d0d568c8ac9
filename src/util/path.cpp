/*
 * Splits slash-separated UTF-16 paths into their folder, file name, parent folder and last folder
 * name, and orders names with only ASCII letters folded. The last three helpers share
 * lastInnerSeparator, which ignores a separator in the final position so that a trailing '/' on a
 * folder path is never taken as the split point. folderOfPath instead looks only at the first
 * kFolderScanLimit units and splits at the last separator found there.
 */
#include "util/path.h"

#include <algorithm>

#include "util/text.h"

namespace qv::util {

namespace {

constexpr size_t kFolderScanLimit = 260;  // the folder of a path looks no further

// Position of the last separator before the final code unit, or npos.
size_t lastInnerSeparator(std::u16string_view path) {
  // With fewer than two units there is no unit before the final one to search, and size() - 2
  // would wrap round.
  if (path.size() < 2) return std::u16string_view::npos;
  // For "/a/b/" (size 5) the search starts at index 3 and finds the '/' at 2, so the trailing '/'
  // at 4 is skipped.
  return path.rfind(kPathSeparator, path.size() - 2);
}

}  // namespace

std::u16string folderOfPath(std::u16string_view path) {
  const std::u16string_view scanned = path.substr(0, std::min(path.size(), kFolderScanLimit));
  const size_t separator = scanned.rfind(kPathSeparator);
  if (separator == std::u16string_view::npos) return std::u16string(path);
  return std::u16string(path.substr(0, separator + 1));
}

std::u16string fileNameOfPath(std::u16string_view path) {
  const size_t separator = lastInnerSeparator(path);
  if (separator == std::u16string_view::npos) return std::u16string(path);
  return std::u16string(path.substr(separator + 1));
}

std::u16string ParentFolder(std::u16string_view path) {
  const size_t separator = lastInnerSeparator(path);
  if (separator == std::u16string_view::npos) return std::u16string(path);
  return std::u16string(path.substr(0, separator + 1));
}

std::u16string LastFolderName(std::u16string_view path) {
  const size_t separator = lastInnerSeparator(path);
  if (separator == std::u16string_view::npos) return std::u16string(path);
  // For "/a/b/" the separator is at 2, so the name starts at 3 and has 5 - 1 - 3 = 1 unit, giving
  // "b".
  return std::u16string(path.substr(separator + 1, path.size() - 1 - (separator + 1)));
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const int difference = static_cast<int>(toLowerAscii(a[i])) - toLowerAscii(b[i]);
    if (difference != 0) return difference;
  }
  if (a.size() == b.size()) return 0;
  // When one name is a prefix of the other, the shorter sorts first, e.g. "ab" before "abc".
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace qv::util

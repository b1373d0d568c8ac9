/*
 * Builds the candidate album-art paths for a folder. It lists the folder's .jpg entries, then for
 * each of three names in fixed priority collects the file entries matching it and orders them.
 * When the listing fails, only the exact names are returned.
 */
#include "art/folder_pictures.h"

#include <algorithm>
#include <array>

#include "platform/system/files.h"
#include "util/path.h"
#include "util/wildcard.h"

namespace qv::art {

namespace {

constexpr std::array<std::u16string_view, 3> kPictureNames = {u"Folder.jpg", u"cover.jpg",
                                                              u"front.jpg"};

}  // namespace

std::vector<std::u16string> folderPictureFiles(std::u16string_view folder) {
  const std::u16string base(folder);
  std::vector<platform::FolderEntry> entries;
  std::vector<std::u16string> paths;
  // The fallback paths are returned without checking that they exist, in the same priority order.
  if (!platform::listFolder(base + u"*.jpg", entries)) {
    for (std::u16string_view name : kPictureNames) paths.push_back(base + std::u16string(name));
    return paths;
  }
  for (std::u16string_view wanted : kPictureNames) {
    std::vector<std::u16string> spellings;
    for (const platform::FolderEntry& e : entries)
      if (e.isFile && util::matchesWildcard(wanted, e.name)) spellings.push_back(e.name);
    std::sort(spellings.begin(), spellings.end(), [wanted](const auto& a, const auto& b) {
      // A spelling equal to the wanted name sorts first. Among the rest util::CompareNames
      // decides, and a plain code-unit comparison breaks its ties, so the order is total and
      // repeatable.
      if ((a == wanted) != (b == wanted)) return a == wanted;
      const int order = util::CompareNames(a, b);
      return order != 0 ? order < 0 : a < b;
    });
    for (const std::u16string& name : spellings) paths.push_back(base + name);
  }
  return paths;
}

}  // namespace qv::art

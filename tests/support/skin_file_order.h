#pragma once
// The skin files of a folder in the orders the skin selector tests compare:
// as the file system lists them, and as the selector sorts them.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "lists/list_model.h"
#include "util/path.h"
#include "util/utf.h"

namespace qv::test {

inline std::vector<std::u16string> names(const lists::ListModel& model) {
  std::vector<std::u16string> result;
  for (const lists::ListItem& item : model.items) result.push_back(item.text);
  return result;
}

// The *.sk2 files of folder (any letter case) in the order the file system gives them.
inline std::vector<std::u16string> folderOrder(const std::string& folder) {
  std::vector<std::u16string> result;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (entry.is_regular_file() && extension == ".sk2")
      result.push_back(util::fromUtf8(entry.path().filename().string()));
  }
  return result;
}

// The same files in the selector's order: by name, ASCII letters without
// regard to case, equal names in the folder's order.
inline std::vector<std::u16string> nameOrder(const std::string& folder) {
  std::vector<std::u16string> result = folderOrder(folder);
  std::stable_sort(result.begin(), result.end(),
                   [](const auto& a, const auto& b) { return util::CompareNames(a, b) < 0; });
  return result;
}

}  // namespace qv::test

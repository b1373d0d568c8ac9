/*
 * Asks POSIX about folders (stat, access, mkdir, getcwd), converting each UTF-16 path to UTF-8
 * bytes on every call; no state is shared between calls.
 */
#include "platform/system/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "util/utf.h"

namespace qv::platform {

std::u16string environmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? util::fromUtf8(value) : std::u16string();
}

bool folderWritable(std::u16string_view path) {
  const std::string native = util::toUtf8(path);
  struct stat info {};
  // Creating files inside a folder needs both write and search (X) permission.
  return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         access(native.c_str(), W_OK | X_OK) == 0;
}

bool folderOwnedByUser(std::u16string_view path) {
  struct stat info {};
  return stat(util::toUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == geteuid();
}

bool makeFolderTree(std::u16string_view path) {
  const std::string native = util::toUtf8(path);
  struct stat info {};
  if (native.empty()) return false;
  // Makes each prefix ending before a '/', starting the search at index 1 so the root is skipped:
  // "/a/b" gives "/a" and then "/a/b".
  for (size_t end = native.find('/', 1);; end = native.find('/', end + 1)) {
    const std::string part = native.substr(0, end);
    // EEXIST is accepted even when a file sits at that name; the final stat rejects that case.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  return stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::u16string absolutePath(std::u16string_view path) {
  if (path.empty() || path.front() == u'/') return std::u16string(path);
  std::vector<char> buffer(4096);
  // On ERANGE the buffer doubles from 4096; past 1 MiB, or on any other error, the path is
  // returned unchanged.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::u16string(path);
    buffer.resize(buffer.size() * 2);
  }
  std::u16string folder = util::fromUtf8(buffer.data());
  // Avoids a doubled slash when the working folder is "/".
  if (folder.back() != u'/') folder += u'/';
  return folder + std::u16string(path);
}

}  // namespace qv::platform

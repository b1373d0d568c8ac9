/*
 * Makes a uniquely named folder with mkdtemp under the system temporary folder, or under /tmp when
 * that cannot be found, and removes the whole tree on destruction; an empty path_ marks failure.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "util/utf.h"

namespace qv::test {

TempFolder::TempFolder() {
  std::error_code error;
  std::string pattern = std::filesystem::temp_directory_path(error).string();
  if (error) pattern = "/tmp";
  pattern += "/qv-test-XXXXXX";
  // mkdtemp fills in the X's in place; if it fails, path_ stays empty, so created() is false and
  // the destructor removes nothing.
  if (::mkdtemp(pattern.data())) path_ = pattern + "/";
}

TempFolder::~TempFolder() {
  if (!created()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::u16string TempFolder::path16() const {
  return util::fromUtf8(path_);
}

}  // namespace qv::test

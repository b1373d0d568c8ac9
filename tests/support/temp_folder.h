#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
#include <string>

namespace qv::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder as file-system bytes and as a UTF-16 path, both ending in '/'.
  const std::string& path() const { return path_; }
  std::u16string path16() const;
  bool created() const { return !path_.empty(); }

 private:
  std::string path_;
};

}  // namespace qv::test

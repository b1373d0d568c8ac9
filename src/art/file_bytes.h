#pragma once
// A file read at offsets for the tag readers: every read is checked against
// the file's size before anything is allocated or copied.
//
// Thread: one thread at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/system/files.h"

namespace qv::art {

class FileBytes {
 public:
  // A file that cannot be opened reads as empty.
  explicit FileBytes(std::u16string_view path);

  uint64_t size() const { return size_; }
  // Exactly out.size() bytes from offset; false when they are not all in the file.
  bool read(uint64_t offset, std::span<uint8_t> out);
  // length bytes from offset into out (replaced); false, with nothing
  // allocated, when length exceeds cap or the bytes are not all in the file.
  bool readBlock(uint64_t offset, uint64_t length, uint64_t cap, std::vector<uint8_t>& out);

 private:
  // Whether length bytes from offset lie within the file.
  bool holds(uint64_t offset, uint64_t length) const;

  platform::File file_;
  uint64_t size_ = 0;
};

}  // namespace qv::art

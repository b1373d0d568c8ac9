/*
 * Wraps a platform file whose size is taken once, at opening. Every read first checks its range
 * against that size, and readBlock also checks a cap before it allocates.
 */
#include "art/file_bytes.h"

namespace qv::art {

FileBytes::FileBytes(std::u16string_view path) : file_(platform::File::openForReading(path)) {
  const int64_t size = file_ ? file_.size() : -1;
  // A failed open or a size of zero or less leaves size_ at 0, so every nonempty read is refused.
  size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
}

bool FileBytes::holds(uint64_t offset, uint64_t length) const {
  // Subtracting instead of adding cannot overflow: offset 10 with length UINT64_MAX on a 100-byte
  // file compares against 90 and fails, where offset + length would wrap.
  return offset <= size_ && length <= size_ - offset;
}

bool FileBytes::read(uint64_t offset, std::span<uint8_t> out) {
  if (!holds(offset, out.size())) return false;
  if (file_.seek(static_cast<int64_t>(offset), platform::SeekOrigin::Begin) < 0) return false;
  return file_.read(out.data(), out.size()) == static_cast<int64_t>(out.size());
}

bool FileBytes::readBlock(uint64_t offset, uint64_t length, uint64_t cap,
                          std::vector<uint8_t>& out) {
  if (length > cap || !holds(offset, length)) return false;
  out.assign(static_cast<size_t>(length), 0);
  return read(offset, out);
}

}  // namespace qv::art

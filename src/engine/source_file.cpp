/*
 * Every operation takes lock_ first, so one file can be used from both threads. Failures come back
 * as kNoPosition, a ReadResult, or size 0, never as a raw platform value.
 */
#include "engine/source_file.h"

namespace qv::engine {

bool SourceFile::open(const std::u16string& path) {
  std::lock_guard lock(lock_);
  file_ = platform::File::openForReading(path);
  return file_.isOpen();
}

void SourceFile::close() {
  std::lock_guard lock(lock_);
  file_.close();
}

bool SourceFile::isOpen() const {
  std::lock_guard lock(lock_);
  return file_.isOpen();
}

int64_t SourceFile::seek(int64_t offset, Origin origin) {
  std::lock_guard lock(lock_);
  if (!file_.isOpen()) return kNoPosition;
  int64_t position = file_.seek(offset, origin == Origin::Begin ? platform::SeekOrigin::Begin
                                                                : platform::SeekOrigin::Current);
  // Any negative platform result becomes kNoPosition, so callers test for only one failure value.
  return position < 0 ? kNoPosition : position;
}

SourceFile::ReadResult SourceFile::read(void* buffer, size_t count, size_t& got) {
  std::lock_guard lock(lock_);
  // got is zeroed first, so it reads 0 after NotOpen or Error too.
  got = 0;
  if (!file_.isOpen()) return ReadResult::NotOpen;
  int64_t n = file_.read(buffer, count);
  if (n < 0) return ReadResult::Error;
  got = static_cast<size_t>(n);
  return ReadResult::Ok;
}

int64_t SourceFile::size() const {
  std::lock_guard lock(lock_);
  // With no file open this returns 0, the same as for an empty file.
  return file_.isOpen() ? file_.size() : 0;
}

}  // namespace qv::engine

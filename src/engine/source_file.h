#pragma once
// The file a source reads, with a recursive lock held by every operation so the
// decoding thread's reads and a seek from the UI thread never interleave.

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

#include "platform/system/files.h"

namespace qv::engine {

class SourceFile {
 public:
  static constexpr int64_t kNoPosition = std::numeric_limits<int64_t>::max();
  enum class Origin { Begin, Current };
  enum class ReadResult { Ok, NotOpen, Error };

  // An existing file for reading, shared with other readers.
  bool open(const std::u16string& path);
  void close();
  bool isOpen() const;
  // New absolute position, or kNoPosition when no file is open or the seek fails.
  int64_t seek(int64_t offset, Origin origin);
  // got is the count read (0 at the end of the file).
  ReadResult read(void* buffer, size_t count, size_t& got);
  int64_t size() const;
  // Holds the lock across several operations (a whole frame search).
  std::unique_lock<std::recursive_mutex> hold() { return std::unique_lock(lock_); }

 private:
  mutable std::recursive_mutex lock_;  // guards file_
  platform::File file_;
};

}  // namespace qv::engine

#pragma once
// Files and folders by UTF-16 path. Names are converted to the file system's
// bytes with util::toUtf8, so names that are not valid UTF-8 (listed with
// escaped bytes) open again exactly. All functions may be called from any
// thread; a File object belongs to one thread at a time.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

enum class SeekOrigin { Begin, Current, End };

// An open file descriptor; closed by the destructor. Move-only.
class File {
 public:
  // An existing regular file (or a link to one) for reading; others may read
  // and write it too. Anything else (a pipe, a device, a folder) is refused
  // without waiting for it. error, when given, receives the system's error
  // number of a refusal (EINVAL for a name that is not a regular file).
  static File openForReading(std::u16string_view path, int* error = nullptr);
  // A new empty file for writing, replacing any file of that name.
  static File createReplacing(std::u16string_view path);

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return isOpen(); }

  // Reads up to size bytes; fewer only at the end of the file. Returns the
  // count, or -1 on an error.
  int64_t read(void* buffer, size_t size);
  // Writes all bytes or returns false.
  bool write(const void* buffer, size_t size);
  // Moves the position; returns the new position from the start, or -1.
  int64_t seek(int64_t offset, SeekOrigin origin);
  // Size in bytes, or -1.
  int64_t size() const;
  // Returns false when the system reports a failure on close (e.g. a deferred
  // write error). Closing a closed file does nothing and returns true.
  bool close();

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Reads a whole file of at most maxBytes bytes; false when it cannot be
// opened or read, or is larger.
bool readWholeFile(std::u16string_view path, std::vector<uint8_t>& bytes,
                   size_t maxBytes = 64u << 20);

// How reading a stored file ended. Missing means nothing at all is there by
// that name; a name that is there but cannot be read (no permission, a link
// to nothing, a folder, a pipe) is Failed, so that its content is not taken
// for empty and saved over.
enum class ReadStatus { Read, Missing, Failed };
struct ReadOutcome {
  ReadStatus status = ReadStatus::Failed;
  int error = 0;  // the system's error number when Failed
};
// Reads the first maxBytes bytes of a file (all of a smaller one).
ReadOutcome readFileStart(std::u16string_view path, std::vector<uint8_t>& bytes, size_t maxBytes);

// A system error number as a short sentence for the user ("Permission denied").
std::u16string fileErrorText(int error);

// Replaces path with bytes so that a crash or power loss leaves either the old
// or the new content: the bytes go to a temporary file in the same folder,
// which is flushed to disk and renamed over path. On failure the old file is
// untouched, the temporary file is gone and error (when given) receives the
// system's error number. A symbolic link to a regular file keeps its link:
// the file it leads to is replaced in its own folder. A link to anything else
// is itself replaced by a regular file. The old file's permissions carry
// over; a new file gets 0644 less the umask.
bool replaceFileAtomically(std::u16string_view path, std::span<const uint8_t> bytes,
                           int* error = nullptr);

// Deletes the temporary files replaceFileAtomically leaves in folder (ending
// with '/') when the process that wrote them was killed. Files of processes
// still running are left alone. Returns how many were deleted.
int removeStaleTemporaryFiles(std::u16string_view folder);

bool deleteFile(std::u16string_view path);

// Whether anything by that name is there: a file, a folder, a link (even one
// to nothing), a pipe.
bool nameExists(std::u16string_view path);

// Whether path is a regular file (or a link to one): what can be opened and
// read without blocking, unlike a pipe or a device.
bool isRegularFile(std::u16string_view path);

struct FolderEntry {
  std::u16string name;
  bool isFolder = false;  // symbolic links count as what they point to
  // A regular file (or a link to one): not a folder, pipe, socket or device,
  // which would block or fail whoever opens it as a file.
  bool isFile = false;
};

// Lists the entries of the folder part of folderAndPattern whose names match
// its last part, a wildcard ("/music/*.mp3", "/skins/default*.sk2"; see
// util::matchesWildcard: ASCII letters without regard to case). Entries come
// in the file system's order; "." and ".." are left out. False when the folder
// cannot be read (entries is then empty).
bool listFolder(std::u16string_view folderAndPattern, std::vector<FolderEntry>& entries);

// What tells one folder from another however it is reached (through
// symbolic links or not): its device and inode.
struct FolderIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  auto operator<=>(const FolderIdentity&) const = default;
};
// False when path (ending in '/' or not) is not a folder that can be examined.
bool identifyFolder(std::u16string_view path, FolderIdentity& identity);

// Full path of the running executable; empty when it cannot be found.
std::u16string executablePath();
// The executable's folder, ending with '/'; empty when it cannot be found.
std::u16string programFolder();

// A C-library stream for libraries that read through stdio (Tremor's ov_open).
// Hand it over with release() when the library takes ownership and closes it.
struct CFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileCloser>;
// mode as for fopen ("rb"); null when the file cannot be opened.
CFile openCFile(std::u16string_view path, const char* mode);

}  // namespace qv::platform

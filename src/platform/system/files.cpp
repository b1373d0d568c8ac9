// 64-bit offsets on 32-bit devices too; off_t does not leave this file.
#define _FILE_OFFSET_BITS 64

#include "platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/utf.h"
#include "util/wildcard.h"

namespace qv::platform {

namespace {

// The file system's bytes for a path; false for paths no system call can take
// (empty, or holding a zero unit that would silently cut the name short).
bool nativePath(std::u16string_view path, std::string& native) {
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return false;
  native = util::toUtf8(path);
  return true;
}

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool writeAll(int fd, const void* buffer, size_t size) {
  const auto* at = static_cast<const uint8_t*>(buffer);
  while (size > 0) {
    const ssize_t written = ::write(fd, at, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Closes a descriptor on every path out of a function.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() { close(); }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  bool close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);  // not retried: Linux frees the descriptor regardless
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

size_t lastSeparator(const std::string& path) {
  return path.rfind('/');
}

std::string folderPart(const std::string& path) {
  const size_t separator = lastSeparator(path);
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// Flushes a folder's entry table so a rename in it is durable. Best effort:
// some file systems refuse fsync on folders.
void syncFolder(const std::string& folder) {
  FdGuard fd(openRetrying(folder.empty() ? std::string(".") : folder, O_RDONLY | O_DIRECTORY));
  if (fd.get() >= 0) ::fsync(fd.get());
}

std::atomic<unsigned> temporaryCounter{0};
constexpr std::string_view kTemporaryPrefix = ".qv-tmp-";

// Creates a new hidden temporary file in folder; returns its descriptor and
// name. Its permissions are 0644 less the umask until the caller changes them.
int createTemporary(const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(temporaryCounter.fetch_add(1));
    const int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Opens a regular file for reading without ever waiting: O_NONBLOCK makes a
// pipe without a writer open at once, and it is then refused. The flag is
// cleared again for the regular file. Returns -1 with errno set.
int openRegularForReading(const std::string& path) {
  const int fd = openRetrying(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  const bool examined = ::fstat(fd, &info) == 0;
  if (!examined || !S_ISREG(info.st_mode)) {
    const int error = !examined ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = error;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Where the bytes of a replacement go and which permissions they keep. A link
// to a regular file is followed, so the link stays and its file is replaced
// beside itself; any other link, and anything that is not a regular file,
// is replaced by a new file of the default permissions.
struct ReplaceTarget {
  std::string path;
  bool keepMode = false;
  mode_t mode = 0;
};

bool resolveReplaceTarget(const std::string& named, ReplaceTarget& target) {
  target = {named, false, 0};
  struct stat info;
  if (::lstat(named.c_str(), &info) != 0) return true;  // a new file
  if (S_ISLNK(info.st_mode)) {
    if (::stat(named.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
    char* resolved = ::realpath(named.c_str(), nullptr);
    if (!resolved) return false;
    target.path = resolved;
    std::free(resolved);
  }
  if (S_ISREG(info.st_mode)) {
    target.keepMode = true;
    target.mode = info.st_mode & 07777;
  }
  return true;
}

// The process id in a temporary file's name, or 0 when the name is not one.
pid_t temporaryOwner(std::string_view name) {
  if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return 0;
  name.remove_prefix(kTemporaryPrefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return 0;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return 0;
  return pid;
}

}  // namespace

File File::openForReading(std::u16string_view path, int* error) {
  std::string native;
  if (!nativePath(path, native)) {
    if (error) *error = ENOENT;
    return File();
  }
  File file(openRegularForReading(native));
  if (!file && error) *error = errno;
  return file;
}

File File::createReplacing(std::u16string_view path) {
  std::string native;
  if (!nativePath(path, native)) return File();
  return File(openRetrying(native, O_WRONLY | O_CREAT | O_TRUNC, 0666));
}

File::~File() {
  close();
}

File::File(File&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

int64_t File::read(void* buffer, size_t size) {
  if (!isOpen()) return -1;
  auto* at = static_cast<uint8_t*>(buffer);
  size_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(fd_, at + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(total);
}

bool File::write(const void* buffer, size_t size) {
  return isOpen() && writeAll(fd_, buffer, size);
}

int64_t File::seek(int64_t offset, SeekOrigin origin) {
  if (!isOpen()) return -1;
  int whence = SEEK_SET;
  if (origin == SeekOrigin::Current) whence = SEEK_CUR;
  if (origin == SeekOrigin::End) whence = SEEK_END;
  const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t File::size() const {
  struct stat info;
  if (!isOpen() || ::fstat(fd_, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool File::close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0;
}

bool readWholeFile(std::u16string_view path, std::vector<uint8_t>& bytes, size_t maxBytes) {
  File file = File::openForReading(path);
  const int64_t size = file.size();
  if (size < 0 || static_cast<uint64_t>(size) > maxBytes) return false;
  std::vector<uint8_t> content(static_cast<size_t>(size));
  const int64_t got = file.read(content.data(), content.size());
  if (got < 0) return false;
  content.resize(static_cast<size_t>(got));  // the file may have shrunk meanwhile
  bytes = std::move(content);
  return true;
}

ReadOutcome readFileStart(std::u16string_view path, std::vector<uint8_t>& bytes, size_t maxBytes) {
  int error = 0;
  File file = File::openForReading(path, &error);
  if (!file) {
    std::string native;
    struct stat info;
    const bool absent =
        error == ENOENT && (!nativePath(path, native) || ::lstat(native.c_str(), &info) != 0);
    return {absent ? ReadStatus::Missing : ReadStatus::Failed, error};
  }
  const int64_t size = file.size();
  std::vector<uint8_t> content(
      static_cast<size_t>(std::clamp<int64_t>(size, 0, static_cast<int64_t>(maxBytes))));
  const int64_t got = file.read(content.data(), content.size());
  if (got < 0) return {ReadStatus::Failed, errno};
  content.resize(static_cast<size_t>(got));  // the file may have shrunk meanwhile
  bytes = std::move(content);
  return {ReadStatus::Read, 0};
}

std::u16string fileErrorText(int error) {
  // The error File::openForReading gives a name that is no regular file.
  if (error == EINVAL) return u"Not a regular file";
  return util::fromUtf8(std::strerror(error));
}

bool replaceFileAtomically(std::u16string_view path, std::span<const uint8_t> bytes, int* error) {
  int ignored = 0;
  int& failure = error ? *error : ignored;
  std::string named;
  ReplaceTarget target;
  if (!nativePath(path, named)) {
    failure = ENOENT;
    return false;
  }
  if (!resolveReplaceTarget(named, target)) {
    failure = errno;
    return false;
  }
  const std::string folder = folderPart(target.path);
  std::string temporary;
  FdGuard fd(createTemporary(folder, temporary));
  if (fd.get() < 0) {
    failure = errno;
    return false;
  }
  if (target.keepMode) ::fchmod(fd.get(), target.mode);
  bool done = writeAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0;
  if (!done) failure = errno;
  if (!fd.close() && done) {
    failure = errno;
    done = false;
  }
  if (done && ::rename(temporary.c_str(), target.path.c_str()) != 0) {
    failure = errno;
    done = false;
  }
  if (!done) {
    ::unlink(temporary.c_str());
    return false;
  }
  syncFolder(folder);
  return true;
}

int removeStaleTemporaryFiles(std::u16string_view folder) {
  std::string native;
  if (!nativePath(folder, native)) return 0;
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(native.c_str()), ::closedir);
  if (!stream) return 0;
  if (native.back() != '/') native += '/';
  int removed = 0;
  while (const dirent* entry = ::readdir(stream.get())) {
    const pid_t owner = temporaryOwner(entry->d_name);
    // EPERM: the process is alive under another user.
    if (owner == 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    const std::string full = native + entry->d_name;
    struct stat info;
    if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(full.c_str()) == 0)
      ++removed;
  }
  return removed;
}

bool deleteFile(std::u16string_view path) {
  std::string native;
  return nativePath(path, native) && ::unlink(native.c_str()) == 0;
}

bool nameExists(std::u16string_view path) {
  std::string native;
  struct stat info;
  return nativePath(path, native) && ::lstat(native.c_str(), &info) == 0;
}

bool isRegularFile(std::u16string_view path) {
  std::string native;
  struct stat info;
  return nativePath(path, native) && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool listFolder(std::u16string_view folderAndPattern, std::vector<FolderEntry>& entries) {
  entries.clear();
  const size_t separator = folderAndPattern.rfind(u'/');
  const std::u16string_view pattern = separator == std::u16string_view::npos
                                          ? folderAndPattern
                                          : folderAndPattern.substr(separator + 1);
  std::string folder = ".";
  if (separator != std::u16string_view::npos &&
      !nativePath(folderAndPattern.substr(0, separator + 1), folder)) {
    return false;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(folder.c_str()), ::closedir);
  if (!stream) return false;
  if (folder.back() != '/') folder += '/';
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string_view bytes = entry->d_name;
    if (bytes == "." || bytes == "..") continue;
    FolderEntry listed{util::fromUtf8(bytes), entry->d_type == DT_DIR, entry->d_type == DT_REG};
    if (!util::matchesWildcard(pattern, listed.name)) continue;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info;
      const std::string full = folder + entry->d_name;
      const bool found = ::stat(full.c_str(), &info) == 0;
      listed.isFolder = found && S_ISDIR(info.st_mode);
      listed.isFile = found && S_ISREG(info.st_mode);
    }
    entries.push_back(std::move(listed));
  }
  return true;
}

bool identifyFolder(std::u16string_view path, FolderIdentity& identity) {
  std::string native;
  if (!nativePath(path, native)) return false;
  struct stat info;
  if (::stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  return true;
}

std::u16string executablePath() {
  std::string buffer(256, '\0');
  while (buffer.size() <= (1u << 16)) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::u16string();
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      return util::fromUtf8(buffer);
    }
    buffer.resize(buffer.size() * 2);  // possibly cut short: try a larger buffer
  }
  return std::u16string();
}

std::u16string programFolder() {
  const std::u16string path = executablePath();
  const size_t separator = path.rfind(u'/');
  return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator + 1);
}

CFile openCFile(std::u16string_view path, const char* mode) {
  std::string native;
  if (!nativePath(path, native)) return nullptr;
  const std::string_view modeText = mode;
  if (modeText.empty() || modeText[0] != 'r' || modeText.find('+') != std::string_view::npos) {
    const std::string closeOnExec = std::string(mode) + "e";
    return CFile(std::fopen(native.c_str(), closeOnExec.c_str()));
  }
  // Reading goes through the same check as File, so a pipe cannot block.
  const int fd = openRegularForReading(native);
  if (fd < 0) return nullptr;
  CFile file(::fdopen(fd, mode));
  if (!file) ::close(fd);
  return file;
}

}  // namespace qv::platform

#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::platform {

namespace {

constexpr char kRequest[] = "front\n";
constexpr std::string_view kOpenRequest = "open ";
// "open " and the decimal length of kMaxFileBytes fit in this.
constexpr size_t kMaxHeaderBytes = 24;
constexpr char kAnswer[] = "ok\n";
// The longest a start spends settling whether another one runs.
constexpr uint64_t kClaimBudgetMs = 900;
// A start sends its request right after connecting; a peer still short of it
// after this long is dropped.
constexpr uint64_t kRequestWaitMs = 500;
// Connections read at the same time; when one more comes, the oldest goes.
constexpr size_t kMaxPending = 8;
constexpr uint32_t kRetryMs = 50;

uint64_t nowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Closes the descriptor it owns.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) close(fd_);
  }
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// False when the path does not fit the address.
bool addressFor(const std::string& path, sockaddr_un& address, socklen_t& length) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

// A real folder (not a link) of this user that nobody else may enter.
bool isPrivateFolder(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

// Whether the process at the other end of a connected UNIX socket runs as
// this process's effective user (as it was when it connected or listened).
bool peerIsSameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
         peer.uid == geteuid();
}

// Reads until a newline or the deadline; true when expected arrived.
bool readLine(int fd, const char* expected, int waitMs) {
  char buffer[16];
  size_t have = 0;
  while (have < sizeof(buffer)) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return false;
    const ssize_t n = read(fd, buffer + have, sizeof(buffer) - have);
    if (n <= 0) return false;
    have += static_cast<size_t>(n);
    if (std::memchr(buffer, '\n', have))
      return have == std::strlen(expected) && std::memcmp(buffer, expected, have) == 0;
  }
  return false;
}

// Sends on a non-blocking socket, waiting for room until deadlineMs.
bool writeAll(int fd, std::string_view bytes, uint64_t deadlineMs) {
  while (!bytes.empty()) {
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const uint64_t now = nowMs();
      pollfd p{fd, POLLOUT, 0};
      if (now >= deadlineMs || poll(&p, 1, static_cast<int>(deadlineMs - now)) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The request a start sends: a plain one, or one carrying files. Empty when
// the files do not fit in one request (or a path holds a zero byte).
std::string requestFor(const std::vector<std::string>& files) {
  if (files.empty()) return kRequest;
  std::string paths;
  for (const std::string& file : files) {
    if (file.empty() || file.find('\0') != std::string::npos) return {};
    paths += file;
    paths += '\0';
  }
  if (paths.size() > SingleInstance::kMaxFileBytes) return {};
  return std::string(kOpenRequest) + std::to_string(paths.size()) + "\n" + paths;
}

// The payload length a request header announces (0 for a plain request);
// false for anything else.
bool parseHeader(std::string_view header, size_t& length) {
  length = 0;
  if (header == kRequest) return true;
  if (!header.starts_with(kOpenRequest) || !header.ends_with('\n')) return false;
  const std::string_view digits =
      header.substr(kOpenRequest.size(), header.size() - kOpenRequest.size() - 1);
  if (digits.empty() || digits.size() > 8) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  return length > 0 && length <= SingleInstance::kMaxFileBytes;
}

// Splits zero-ended paths; false when the last one is not ended or one is empty.
bool splitPaths(std::string_view payload, std::vector<std::string>& files) {
  while (!payload.empty()) {
    const size_t end = payload.find('\0');
    if (end == std::string_view::npos || end == 0) return false;
    files.emplace_back(payload.substr(0, end));
    payload.remove_prefix(end + 1);
  }
  return true;
}

enum class Asked {
  Answered,  // the running instance will come to the front
  Stranger,  // another user holds the name
  NoAnswer,
};

// Asks the holder of the name to come forward (with files, when the request
// carries them), waiting at most waitMs. The connection does not wait: a full
// queue is no answer for now.
Asked askRunningInstance(const sockaddr_un& address, socklen_t length, const std::string& request,
                         int waitMs) {
  const OwnedFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return Asked::NoAnswer;
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0)
    return Asked::NoAnswer;
  if (!peerIsSameUser(fd.get())) return Asked::Stranger;
  const uint64_t deadline = nowMs() + static_cast<uint64_t>(waitMs);
  if (!writeAll(fd.get(), request, deadline)) return Asked::NoAnswer;
  const uint64_t now = nowMs();
  if (now >= deadline) return Asked::NoAnswer;
  return readLine(fd.get(), kAnswer, static_cast<int>(deadline - now)) ? Asked::Answered
                                                                       : Asked::NoAnswer;
}

// Takes the lock that only the running instance holds; -1 when another has it
// (or the file cannot be made).
int takeLock(const std::string& path, bool* heldByAnother = nullptr) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  if (heldByAnother) *heldByAnother = errno == EWOULDBLOCK;
  ::close(fd);
  return -1;
}

// The file at path is the one open as fd (the same device and inode).
bool sameFile(const std::string& path, int fd) {
  struct stat named, open;
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// A socket listening at address (whose file must not exist); -1 on failure.
int listenAt(const sockaddr_un& address, socklen_t length) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
      ::listen(fd, 8) == 0)
    return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// The connections whose request is still awaited. They are read without
// blocking, so a slow or silent one never holds up the next start.
class PendingRequests {
 public:
  // Keeps a freshly accepted connection of the same user.
  void add(OwnedFd fd, uint64_t now) {
    if (pending_.size() == kMaxPending) pending_.erase(pending_.begin());
    pending_.push_back({std::move(fd), now + kRequestWaitMs, {}, false, 0, {}});
  }

  // Appends one poll entry per connection, in their order.
  void addPollEntries(std::vector<pollfd>& fds) const {
    for (const Pending& p : pending_) fds.push_back({p.fd.get(), POLLIN, 0});
  }

  // Milliseconds until the earliest deadline; -1 without connections.
  int waitMs(uint64_t now) const {
    if (pending_.empty()) return -1;
    uint64_t earliest = pending_.front().deadlineMs;
    for (const Pending& p : pending_) earliest = std::min(earliest, p.deadlineMs);
    return earliest > now ? static_cast<int>(earliest - now) : 0;
  }

  // Reads what the connections polled in entries (addPollEntries' order) sent,
  // answers each complete request after onRequest, and drops the answered,
  // the wrong, the closed and the late ones.
  void serve(const pollfd* entries, uint64_t now, const SingleInstance::FilesHandler& onRequest) {
    size_t kept = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
      Pending& p = pending_[i];
      const bool open = entries[i].revents == 0 || readMore(p, onRequest);
      if (!open || now >= p.deadlineMs) continue;
      // Not onto itself: a string moved onto itself comes out empty, and with
      // it what this connection sent so far.
      if (kept != i) pending_[kept] = std::move(p);
      ++kept;
    }
    pending_.erase(pending_.begin() + static_cast<ptrdiff_t>(kept), pending_.end());
  }

 private:
  struct Pending {
    OwnedFd fd;
    uint64_t deadlineMs;
    std::string header;  // up to its '\n', read a byte at a time
    bool headerDone;
    size_t expected;  // payload bytes the header announced
    std::string payload;
  };

  // False once the connection is done with: answered, or not a request.
  static bool readMore(Pending& p, const SingleInstance::FilesHandler& onRequest) {
    char buffer[4096];
    while (!p.headerDone || p.payload.size() < p.expected) {
      const size_t want =
          p.headerDone ? std::min(sizeof(buffer), p.expected - p.payload.size()) : 1;
      const ssize_t n = recv(p.fd.get(), buffer, want, MSG_DONTWAIT);
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      if (n == 0) return false;
      if (p.headerDone) {
        p.payload.append(buffer, static_cast<size_t>(n));
        continue;
      }
      p.header += buffer[0];
      if (buffer[0] == '\n') {
        if (!parseHeader(p.header, p.expected)) return false;
        p.headerDone = true;
      } else if (p.header.size() >= kMaxHeaderBytes) {
        return false;
      }
    }
    std::vector<std::string> files;
    if (!splitPaths(p.payload, files)) return false;
    onRequest(std::move(files));
    send(p.fd.get(), kAnswer, sizeof(kAnswer) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    return false;
  }

  std::vector<Pending> pending_;
};

}  // namespace

std::string SingleInstance::fallbackRuntimeFolder(uint32_t userId) {
  return "/tmp/quorvane-" + std::to_string(userId) + "/";
}

std::string SingleInstance::runtimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/' && isPrivateFolder(runtime)) {
    std::string folder = runtime;
    return folder.back() == '/' ? folder : folder + "/";
  }
  const std::string fallback = fallbackRuntimeFolder(geteuid());
  ::mkdir(fallback.c_str(), 0700);  // or it is there already; checked next
  return isPrivateFolder(fallback) ? fallback : std::string();
}

std::string SingleInstance::socketPath(const std::string& runtimeFolder,
                                       const std::string& programFolder) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a: a short, stable name for any path
  for (unsigned char c : programFolder) hash = (hash ^ c) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof(name), "quorvane-%016llx", static_cast<unsigned long long>(hash));
  return runtimeFolder + name;
}

// The lock decides who runs, so two starts at once cannot both take the
// socket's name; the holder then replaces any socket file a killed run left.
std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& programFolder,
                                                      Claim& result,
                                                      const std::vector<std::string>& files) {
  const std::string request = requestFor(files);
  result = Claim::Failed;
  const std::string folder = runtimeFolder();
  if (folder.empty()) return nullptr;
  const std::string path = socketPath(folder, programFolder);
  sockaddr_un address;
  socklen_t length = 0;
  if (!addressFor(path, address, length)) return nullptr;
  const uint64_t deadline = nowMs() + kClaimBudgetMs;
  while (true) {
    if (const int lock = takeLock(path + ".lock"); lock >= 0) {
      ::unlink(path.c_str());
      const int fd = listenAt(address, length);
      const int stop = eventfd(0, EFD_CLOEXEC);
      if (fd >= 0 && stop >= 0) {
        result = Claim::First;
        std::unique_ptr<SingleInstance> instance(new SingleInstance(fd, stop, lock, folder, path));
        instance->socketFile_ = fileIdentity(path);
        return instance;
      }
      if (fd >= 0) close(fd);
      if (stop >= 0) close(stop);
      close(lock);
      return nullptr;
    }
    if (request.empty()) return nullptr;  // too much to hand over: run alone
    const uint64_t now = nowMs();
    if (now >= deadline) return nullptr;
    switch (askRunningInstance(address, length, request, static_cast<int>(deadline - now))) {
      case Asked::Answered:
        result = Claim::Second;
        return nullptr;
      case Asked::Stranger:  // it must not end this start, nor hear from it
        return nullptr;
      case Asked::NoAnswer:  // the holder is starting, going away, or busy
        break;
    }
    if (nowMs() + kRetryMs >= deadline) return nullptr;
    sleepMs(kRetryMs);
  }
}

SingleInstance::FileId SingleInstance::fileIdentity(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

SingleInstance::FileId SingleInstance::folderIdentity(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return {};
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool SingleInstance::ownsSocketFile() const {
  const FileId now = fileIdentity(path_);
  return now.inode != 0 && now == socketFile_;
}

void SingleInstance::keepName() {
  if (listenFd_ < 0 || !isPrivateFolder(folder_)) return;
  const std::string lockPath = path_ + ".lock";
  if (!sameFile(lockPath, lockFd_)) {
    bool heldByAnother = false;
    const int lock = takeLock(lockPath, &heldByAnother);
    if (lock < 0) {
      // A later start holds the name now: it answers from here on. Anything
      // else (the folder going away meanwhile) is tried again at the next change.
      if (heldByAnother) giveUpName();
      return;
    }
    close(lockFd_);
    lockFd_ = lock;
  }
  if (ownsSocketFile()) return;
  sockaddr_un address;
  socklen_t length = 0;
  if (!addressFor(path_, address, length)) {
    giveUpName();
    return;
  }
  // The lock is ours, so whatever sits at the name is not another instance's:
  // a file made there between the unlink and the bind is removed again. A bind
  // that still fails (the folder going away meanwhile) is tried again at the
  // next change; the old socket listens until then.
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    ::unlink(path_.c_str());
    fd = listenAt(address, length);
  }
  if (fd < 0) return;
  close(listenFd_);
  listenFd_ = fd;
  socketFile_ = fileIdentity(path_);
}

void SingleInstance::giveUpName() {
  close(listenFd_);
  listenFd_ = -1;
}

SingleInstance::~SingleInstance() {
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof(one)) < 0) {
    // Only fails when the counter is full, which already wakes the thread.
  }
  if (listener_) listener_->join();
  // Before the lock goes, so a new holder's file is not removed; a file that
  // is no longer this instance's socket (moved, replaced) stays as it is.
  if (listenFd_ >= 0 && ownsSocketFile()) ::unlink(path_.c_str());
  if (listenFd_ >= 0) close(listenFd_);
  close(stopFd_);
  close(lockFd_);
}

bool SingleInstance::listen(std::function<void()> onRequest) {
  if (!onRequest) return false;
  return listen(
      FilesHandler([onRequest = std::move(onRequest)](std::vector<std::string>) { onRequest(); }));
}

bool SingleInstance::listen(FilesHandler onRequest) {
  if (listener_ || !onRequest) return false;
  listener_ = Thread::start([this, onRequest = std::move(onRequest)] { serve(onRequest); });
  return listener_ != nullptr;
}

// Besides the requests, the listener watches the runtime folder: when the
// socket or lock file is moved, removed or replaced, or the folder made
// again, the name is taken back, so later starts still find this instance.
void SingleInstance::serve(const FilesHandler& onRequest) {
  // IN_ATTRIB: a folder made again may become private (0700) only after it is made.
  constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_DONT_FOLLOW;
  // While the folder is missing, or the name is not held, it is looked at again this often.
  constexpr int kFolderRetryMs = 1000;
  const OwnedFd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  int folderWatch = -1;
  // The folder watched: a folder made again under the name is another one even
  // before the old one's removal is reported (a socket still bound in it keeps
  // that report back).
  FileId watched;
  const auto watchFolder = [&] {
    if (folderWatch >= 0) inotify_rm_watch(watch.get(), folderWatch);
    folderWatch =
        watch.get() >= 0 ? inotify_add_watch(watch.get(), folder_.c_str(), kFolderEvents) : -1;
    watched = folderIdentity(folder_);
    keepName();
  };
  const auto sameFolder = [&] { return folderIdentity(folder_) == watched; };
  watchFolder();
  PendingRequests pending;
  std::vector<pollfd> fds;
  while (true) {
    fds.assign({{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}, {watch.get(), POLLIN, 0}});
    pending.addPollEntries(fds);
    int waitMs = pending.waitMs(nowMs());
    // Without the folder, or without the name, it is looked at again each second.
    const bool lookAgain = listenFd_ >= 0 && (folderWatch < 0 || !ownsSocketFile());
    if (lookAgain && watch.get() >= 0)
      waitMs = waitMs < 0 ? kFolderRetryMs : std::min(waitMs, kFolderRetryMs);
    const int ready = poll(fds.data(), fds.size(), waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    const uint64_t now = nowMs();
    pending.serve(fds.data() + 3, now, onRequest);
    if (fds[2].revents & POLLIN) {
      bool folderGone = false;
      alignas(inotify_event) char events[4096];
      ssize_t n;
      while ((n = read(watch.get(), events, sizeof(events))) > 0) {
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          if (event->wd == folderWatch &&
              (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
            folderGone = true;
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
      if (folderGone || !sameFolder())
        watchFolder();
      else
        keepName();
    } else if (ready == 0 && lookAgain) {
      watchFolder();
    }
    if (listenFd_ < 0 || !(fds[0].revents & POLLIN)) continue;
    // Other users' connections are closed unread: they may not bring this
    // user's player forward.
    for (size_t i = 0; i < kMaxPending; ++i) {
      OwnedFd client(accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (client.get() < 0) break;
      if (peerIsSameUser(client.get())) pending.add(std::move(client), now);
    }
  }
}

}  // namespace qv::platform

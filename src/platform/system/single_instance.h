#pragma once
// One running instance per program folder and user. The first start holds a
// lock file and a UNIX socket named after its folder, both in a folder only
// its user may enter ($XDG_RUNTIME_DIR, or /tmp/quorvane-<uid>/ where that is
// unset; either is used only when owned by the user with mode 0700). A later
// start of the same user connects to it, asks the running one to come to the
// front, and ends with code 0; files named on its command line go with the
// request (as "open LENGTH\n" and each path's bytes ended by a zero byte) for
// the running one to open. Other users can neither take the name first nor
// reach the socket; both ends still check that the other one belongs to the
// same user. A start settles within about a second whatever it meets. The
// running one takes its files back when they are moved, removed or replaced
// or the folder is made again (by the same user, who alone can).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/thread.h"

namespace qv::platform {

class SingleInstance {
 public:
  enum class Claim {
    First,   // this process runs; keep the object alive while it does
    Second,  // another one runs and was asked to come to the front
    Failed,  // neither could be settled (no sockets, no private folder, or
             // no answer in time); run anyway
  };

  // Tries to become the running instance for programFolder. The object is
  // returned only with Claim::First.
  // With Claim::Second the running one was handed files (absolute paths,
  // the file system's bytes) when there are any.
  static std::unique_ptr<SingleInstance> claim(const std::string& programFolder, Claim& result,
                                               const std::vector<std::string>& files = {});
  // Stops answering and gives the name up.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Answers later starts of the same user from now on; onRequest runs on the
  // listener thread for each one (it must be thread-safe, e.g. a postMessage).
  // Connections of other users are closed at once, and one that does not send
  // the request soon is dropped; none holds up the others. Call once.
  using FilesHandler = std::function<void(std::vector<std::string> files)>;
  bool listen(std::function<void()> onRequest);
  // The same, with the files a request carried (none for a plain request).
  bool listen(FilesHandler onRequest);
  // The most bytes of paths one request may carry.
  static constexpr size_t kMaxFileBytes = 4u << 20;

  // The private folder of this process's effective user (ending with '/'),
  // made when it is the fallback and missing; empty when none can be trusted.
  static std::string runtimeFolder();
  // The fallback folder of a user without $XDG_RUNTIME_DIR, ending with '/'.
  static std::string fallbackRuntimeFolder(uint32_t userId);
  // The socket file for programFolder inside runtimeFolder.
  static std::string socketPath(const std::string& runtimeFolder, const std::string& programFolder);

 private:
  SingleInstance(int listenFd, int stopFd, int lockFd, std::string folder, std::string path)
      : listenFd_(listenFd),
        stopFd_(stopFd),
        lockFd_(lockFd),
        folder_(std::move(folder)),
        path_(std::move(path)) {}
  // A file's device and inode; zeros when it is not there or not a socket.
  struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
  };
  static FileId fileIdentity(const std::string& path);
  // The same for a folder (zeros when it is not there).
  static FileId folderIdentity(const std::string& path);
  bool ownsSocketFile() const;
  void serve(const FilesHandler& onRequest);
  // Takes the lock and socket files back when something else now sits at
  // their names, or gives the name up when a later start holds the lock.
  void keepName();
  void giveUpName();

  // The listening socket, -1 once the name is given up; with lockFd_ and
  // socketFile_, written by the listener thread while it runs.
  int listenFd_;
  const int stopFd_;          // eventfd that ends the listener thread
  int lockFd_;                // the lock file, held while this instance runs
  const std::string folder_;  // the private runtime folder, ending in '/'
  const std::string path_;    // the socket file, removed at the end
  FileId socketFile_;         // what bind made at path_
  std::unique_ptr<Thread> listener_;
};

}  // namespace qv::platform

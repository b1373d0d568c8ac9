#pragma once
// One running instance per program folder. The first start holds an abstract
// UNIX socket named after its folder; a later start connects to it, asks the
// running one to come to the front, and ends with code 0.

#include <functional>
#include <memory>
#include <string>

#include "platform/system/thread.h"

namespace qv::platform {

class SingleInstance {
 public:
  enum class Claim {
    First,   // this process runs; keep the object alive while it does
    Second,  // another one runs and was asked to come to the front
    Failed,  // neither could be settled (no sockets); run anyway
  };

  // Tries to become the running instance for programFolder. The object is
  // returned only with Claim::First.
  static std::unique_ptr<SingleInstance> claim(const std::string& programFolder, Claim& result);
  // Stops answering and gives the name up.
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Answers later starts from now on; onRequest runs on the listener thread
  // for each one (it must be thread-safe, e.g. a postMessage). Call once.
  bool listen(std::function<void()> onRequest);

  // The socket's abstract name (without the leading zero byte).
  static std::string socketName(const std::string& programFolder);

 private:
  SingleInstance(int listenFd, int stopFd) : listenFd_(listenFd), stopFd_(stopFd) {}
  void serve(const std::function<void()>& onRequest);

  const int listenFd_;
  const int stopFd_;  // eventfd that ends the listener thread
  std::unique_ptr<Thread> listener_;
};

}  // namespace qv::platform

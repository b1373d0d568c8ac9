#include "platform/system/single_instance.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qv::platform {

namespace {

constexpr char kRequest[] = "front\n";
constexpr char kAnswer[] = "ok\n";
constexpr int kAnswerWaitMs = 2000;
constexpr int kClaimAttempts = 5;
constexpr uint32_t kRetryMs = 50;

sockaddr_un addressFor(const std::string& name, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Abstract: a leading zero byte, no file, gone with the last descriptor.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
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

bool writeAll(int fd, const char* text) {
  const size_t length = std::strlen(text);
  return send(fd, text, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

// Asks the holder of the name to come forward; false when nobody answers.
bool askRunningInstance(const sockaddr_un& address, socklen_t length) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                  writeAll(fd, kRequest) && readLine(fd, kAnswer, kAnswerWaitMs);
  close(fd);
  return ok;
}

}  // namespace

std::string SingleInstance::socketName(const std::string& programFolder) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a: a short, stable name for any path
  for (unsigned char c : programFolder) hash = (hash ^ c) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof(name), "quorvane-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& programFolder,
                                                      Claim& result) {
  socklen_t length = 0;
  const sockaddr_un address = addressFor(socketName(programFolder), length);
  result = Claim::Failed;
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::listen(fd, 8) == 0) {
      const int stop = eventfd(0, EFD_CLOEXEC);
      if (stop < 0) {
        close(fd);
        return nullptr;
      }
      result = Claim::First;
      return std::unique_ptr<SingleInstance>(new SingleInstance(fd, stop));
    }
    const int error = errno;
    close(fd);
    if (error != EADDRINUSE) return nullptr;
    if (askRunningInstance(address, length)) {
      result = Claim::Second;
      return nullptr;
    }
    // The holder is going away, or not answering yet: try again shortly.
    sleepMs(kRetryMs);
  }
  return nullptr;
}

SingleInstance::~SingleInstance() {
  const uint64_t one = 1;
  if (write(stopFd_, &one, sizeof(one)) < 0) {
    // Only fails when the counter is full, which already wakes the thread.
  }
  if (listener_) listener_->join();
  close(listenFd_);
  close(stopFd_);
}

bool SingleInstance::listen(std::function<void()> onRequest) {
  if (listener_ || !onRequest) return false;
  listener_ = Thread::start([this, onRequest = std::move(onRequest)] { serve(onRequest); });
  return listener_ != nullptr;
}

void SingleInstance::serve(const std::function<void()>& onRequest) {
  while (true) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (readLine(client, kRequest, kAnswerWaitMs)) {
      onRequest();
      writeAll(client, kAnswer);
    }
    close(client);
  }
}

}  // namespace qv::platform

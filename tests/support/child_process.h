#pragma once
// Waiting on a program a test started, and looking for its socket.

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace qv::test {

// The exit code of pid once it ended within ms (-1 for a signal); none before.
inline std::optional<int> exitOf(pid_t pid, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

// Whether a socket file of that path listens (the table ends each line with it).
inline bool listening(const std::string& path) {
  std::ifstream table("/proc/net/unix");
  for (std::string line; std::getline(table, line);)
    if (line.size() > path.size() + 1 && line.ends_with(" " + path)) return true;
  return false;
}

}  // namespace qv::test

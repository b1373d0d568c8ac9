#pragma once
// SIGTERM and SIGINT, the system's close request, turned into a call on a
// thread of its own: whichever thread the signal lands on, and whatever the
// user-interface loop is waiting on, the call comes at once.

#include <functional>
#include <memory>

namespace qv::platform {

class Thread;

class CloseSignals {
 public:
  // Installs the handlers; none when they or the thread cannot be had. One
  // watch at a time in a process (a second one answers none).
  static std::unique_ptr<CloseSignals> watch(std::function<void()> onSignal);
  // Puts back the handlers found, then joins the thread: no call after this.
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

 private:
  CloseSignals() = default;
  void run();

  std::function<void()> onSignal_;
  int readFd_ = -1;
  int writeFd_ = -1;
  std::unique_ptr<Thread> thread_;
};

}  // namespace qv::platform

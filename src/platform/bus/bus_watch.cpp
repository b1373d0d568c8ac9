#include "platform/bus/bus_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace qv::platform {

namespace {

uint64_t monotonicUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1'000'000u +
         static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// poll's timeout in ms for an absolute deadline: -1 for none, rounded up so
// that the owner is not woken a little before its deadline.
int pollTimeoutMs(uint64_t deadlineUs) {
  if (deadlineUs == UINT64_MAX) return -1;
  const uint64_t now = monotonicUs();
  if (deadlineUs <= now) return 0;
  const uint64_t ms = (deadlineUs - now + 999) / 1000;
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

}  // namespace

std::unique_ptr<BusWatch> BusWatch::start(int fd, std::function<void()> wake) {
  const int signal = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (signal < 0) return nullptr;
  std::unique_ptr<BusWatch> watch(new BusWatch(fd, signal, std::move(wake)));
  BusWatch* self = watch.get();
  watch->thread_ = Thread::start([self] { self->run(); });
  if (!watch->thread_) return nullptr;  // the destructor closes the eventfd
  return watch;
}

BusWatch::~BusWatch() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const uint64_t one = 1;
  if (write(signalFd_, &one, sizeof(one)) < 0) {
    // An eventfd write fails only when its counter is full, so it is signalled.
  }
  thread_.reset();  // joins
  close(signalFd_);
}

void BusWatch::arm(short events, uint64_t deadlineUs) {
  {
    std::lock_guard lock(mutex_);
    events_ = events;
    deadlineUs_ = deadlineUs;
    armed_ = true;
  }
  const uint64_t one = 1;
  if (write(signalFd_, &one, sizeof(one)) < 0) {
    // Already signalled (see the destructor).
  }
}

void BusWatch::run() {
  for (;;) {
    short events = 0;
    uint64_t deadline = UINT64_MAX;
    bool armed = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      events = events_;
      deadline = deadlineUs_;
      armed = armed_;
    }
    // Unarmed, only news from the owner counts: the owner has not yet taken
    // what woke it, and the descriptor may still be ready.
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {fd_, armed ? events : short{0}, 0}};
    const int ready = poll(fds, armed ? 2 : 1, armed ? pollTimeoutMs(deadline) : -1);
    if (ready < 0) continue;  // EINTR; the loop reads its state again
    if (fds[0].revents & POLLIN) {
      uint64_t count = 0;
      if (read(signalFd_, &count, sizeof(count)) < 0) {
        // EAGAIN: another read took it.
      }
      continue;
    }
    if (!armed) continue;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      armed_ = false;
    }
    wake_();
  }
}

}  // namespace qv::platform

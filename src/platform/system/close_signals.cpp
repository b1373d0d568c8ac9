#include "platform/system/close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/system/thread.h"

namespace qv::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr char kSignalled = 1;
constexpr char kStop = 0;

// The pipe's write end while a watch exists; read by the handler, which may
// only make async-signal-safe calls.
std::atomic<int> g_writeFd{-1};
struct sigaction g_previous[std::size(kSignals)];

void onCloseSignal(int) {
  const int saved = errno;
  const int fd = g_writeFd.load();
  if (fd >= 0 && ::write(fd, &kSignalled, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
  errno = saved;
}

}  // namespace

std::unique_ptr<CloseSignals> CloseSignals::watch(std::function<void()> onSignal) {
  if (g_writeFd.load() >= 0) return nullptr;
  std::unique_ptr<CloseSignals> watch(new CloseSignals);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  watch->readFd_ = fds[0];
  watch->writeFd_ = fds[1];
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);  // the handler never blocks
  watch->onSignal_ = std::move(onSignal);
  watch->thread_ = Thread::start([w = watch.get()] { w->run(); });
  if (!watch->thread_) return nullptr;
  g_writeFd = watch->writeFd_;
  struct sigaction action {};
  action.sa_handler = &onCloseSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  return watch;
}

CloseSignals::~CloseSignals() {
  if (thread_) {
    for (size_t i = 0; i < std::size(kSignals); ++i)
      sigaction(kSignals[i], &g_previous[i], nullptr);
    g_writeFd = -1;
    // Blocking: the stop must get through even behind a pipe full of signals.
    ::fcntl(writeFd_, F_SETFL, 0);
    if (::write(writeFd_, &kStop, 1) == 1) thread_.reset();
  }
  if (readFd_ >= 0) ::close(readFd_);
  if (writeFd_ >= 0) ::close(writeFd_);
}

// The watching thread: one call per signal byte, until the stop byte.
void CloseSignals::run() {
  for (;;) {
    char byte = kStop;
    const ssize_t n = ::read(readFd_, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || byte == kStop) return;
    if (onSignal_) onSignal_();
  }
}

}  // namespace qv::platform

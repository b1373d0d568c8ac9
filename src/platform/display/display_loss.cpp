#include "platform/display/display_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace qv::platform {

namespace {

using IoErrorHandler = int (*)(Display*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using IoErrorExitHandler = void (*)(Display*, void*);
using SetIoErrorExitHandler = void (*)(Display*, IoErrorExitHandler, void*);

std::atomic<bool> g_lost{false};
// Set once on the user-interface thread before the handlers can run.
std::string g_message;
int g_exitCode = 1;

// Returning lets Xlib mark the display dead and return to its caller; the
// user-interface loop sees displayLost() at its next turn. Only the window's
// own connection has it: the screen keeps other threads off the display (SDL's
// second connection, for waking the loop, is never used; see Screen::wake).
void keepRunning(Display*, void*) {
  g_lost = true;
}

int recordLoss(Display*) {
  g_lost = true;
  return 0;
}

// Older Xlib exits when the handler returns: end here, without the clean-up
// that would need the threads this one may be blocking.
int endAtOnce(Display*) {
  const ssize_t written = ::write(STDERR_FILENO, g_message.data(), g_message.size());
  (void)written;
  ::_exit(g_exitCode);
}

}  // namespace

void watchDisplayLoss(SDL_Window* window, const std::string& message, int exitCode) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  g_message = message;
  g_exitCode = exitCode;
  // SDL has libX11 loaded already; the program itself does not link it, so
  // that it starts on a device without X.
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;
  const auto setHandler = reinterpret_cast<SetIoErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
  const auto setExitHandler =
      reinterpret_cast<SetIoErrorExitHandler>(::dlsym(xlib, "XSetIOErrorExitHandler"));
  if (setHandler && setExitHandler) {
    setHandler(recordLoss);
    setExitHandler(info.info.x11.display, keepRunning, nullptr);
  } else if (setHandler) {
    setHandler(endAtOnce);
  }
  ::dlclose(xlib);  // SDL's reference keeps it loaded
}

int displayConnection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

bool displayLost() {
  return g_lost;
}

}  // namespace qv::platform

#pragma once
// The user-interface session: SDL's video, the desktop window (or full-screen
// panel) that shows the device screen, and the window system's state. Open
// one per process, on the thread that will run the message loop; every
// window-system call needs it open.

#include <memory>

#include "platform/display/ui_options.h"
#include "platform/graphics/geometry.h"

namespace qv::platform {

// The exit code of a program whose display went away (the X server ended):
// the main window had its close request and every window was destroyed, so
// their threads stopped and their files were written; then the process ended
// without touching the display again.
inline constexpr int kDisplayLostExitCode = 3;
// The exit code of a start that found no display to show the player on. SDL
// would otherwise draw into memory where nobody sees it; that happens only
// when asked for (headless, or SDL_VIDEODRIVER naming offscreen or dummy).
inline constexpr int kNoDisplayExitCode = 4;

class UserInterface {
 public:
  // Null when SDL cannot show a screen or a session is already open.
  static std::unique_ptr<UserInterface> open(const UiOptions& options);
  // Destroys every remaining window, then closes the screen. Later posts are dropped.
  ~UserInterface();
  UserInterface(const UserInterface&) = delete;
  UserInterface& operator=(const UserInterface&) = delete;

  Size screenSize() const;
  int zoom() const;
  bool headless() const;

 private:
  UserInterface() = default;
};

}  // namespace qv::platform

#pragma once
// The user-interface session: SDL's video, the desktop window (or full-screen
// panel) that shows the device screen, and the window system's state. Open
// one per process, on the thread that will run the message loop; every
// window-system call needs it open.

#include <memory>
#include <string>

#include "platform/screen/geometry.h"
#include "platform/system/clock.h"

namespace qv::platform {

struct UiOptions {
  // 0 x 0: 240 x 320 in a desktop window, the panel's own size on a
  // full-screen driver (kmsdrm).
  Size screenSize;
  // Desktop window pixels per screen pixel; 0: 2, or less when the desktop is small.
  int zoom = 0;
  // No display: SDL's offscreen driver unless SDL_VIDEODRIVER names one.
  // Also chosen when SDL_VIDEODRIVER is offscreen or dummy.
  bool headless = false;
  // The time timers run on; the steady clock when null. Must outlive the session.
  Clock* clock = nullptr;
  std::string title = "Quorvane";
  // The folder of one folder per backlight that "display off" switches off;
  // empty: /sys/class/backlight on a full-screen driver, none in a desktop window.
  std::string backlightRoot;
  // Game-controller mappings in SDL's text format; empty: gamecontrollerdb.txt
  // in the program folder.
  std::u16string controllerMappings;
};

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

#pragma once
// How the user-interface session opens its screen: size, zoom, headless or
// not, the clock its timers run on and the desktop window's title.

#include <string>

#include "platform/graphics/geometry.h"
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

}  // namespace qv::platform

#pragma once
// The X display going away under the program (the server ended, the
// connection broke). Xlib's own reaction is exit() on whatever thread
// noticed, while the Player's and the audio device's threads still run. The
// handlers installed here only record the loss and let Xlib return; the
// user-interface loop then ends the program cleanly. Internal to the platform.

#include <string>

struct SDL_Window;

namespace qv::platform {

// Installs the handlers when window lives on an X display; on other video
// drivers it does nothing. Call on the user-interface thread once the window
// exists. Where Xlib cannot let its callers return (before libX11 1.7), a
// loss ends the program at once with message and exitCode.
void watchDisplayLoss(SDL_Window* window, const std::string& message, int exitCode);

// The file descriptor of window's X connection; -1 on other video drivers.
int displayConnection(SDL_Window* window);

// Any thread: whether the display was lost. Nothing may use it afterwards.
bool displayLost();

}  // namespace qv::platform

#pragma once
// The SDL side of the user interface: the desktop window (or full-screen
// panel) showing the device screen at an integer zoom, its input, and the
// wake-up of the loop's wait. Internal to the platform.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/input_event.h"
#include "platform/display/ui_options.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"

union SDL_Event;

namespace qv::platform {

class Screen {
 public:
  // Starts SDL's video. Null when SDL cannot; the reason is in error.
  static std::unique_ptr<Screen> open(const UiOptions& options, std::string& error);
  ~Screen();

  Size deviceSize() const { return device_; }
  int zoom() const { return zoom_; }
  // The offscreen or dummy driver: nothing is shown, and the loop waits on its
  // own queue because those drivers cannot wait for events.
  bool headless() const { return headless_; }
  // A driver that owns the whole panel (kmsdrm, fbdev): the program runs on a device.
  bool fullScreen() const { return fullScreen_; }
  // SDL draws through the Linux framebuffer, which blanks on its own.
  bool framebuffer() const { return framebuffer_; }
  // Frames handed to SDL so far.
  uint64_t presents() const { return presents_; }
  // Which of A and B is the confirm button on game controllers.
  void setControllerConfirmSwapped(bool swapped);

  // A desktop-window position in screen pixels, clamped to the screen.
  Point toScreen(int windowX, int windowY) const;
  // Shows screen. Where the drawing stays in the window between presents (SDL's
  // software renderer), only the part that differs from the last picture is
  // sent; whole sends all of it, as after the window was uncovered.
  void present(const Surface& screen, bool whole);
  // What the desktop window shows now, in its own pixels (the zoom included);
  // empty when nothing is presented.
  Surface readBack() const;
  void minimize();
  void raise();
  // Has a loss of the X display recorded (display_loss.h) instead of letting
  // Xlib end the process; message goes to stderr if it must end at once.
  void watchForLoss(const std::string& message, int exitCode);
  // Keeps the desktop's screen saver off while on is set.
  void inhibitScreenSaver(bool on);

  // Takes one event from SDL's queue, waiting up to timeoutMs (negative: no
  // limit, 0: not at all), and appends what it means to input. False when
  // no event came.
  bool takeEvent(int timeoutMs, std::vector<InputEvent>& input);
  bool waitForEvent(int timeoutMs, SDL_Event& event);
  // Any thread: makes a takeEvent that waits return.
  void wake();

  // Automation: pushes a raw SDL mouse or key event as the desktop would.
  void pushMouse(int phase, int windowX, int windowY);  // 0 down, 1 move, 2 up
  void pushKey(int sdlKeycode);
  void pushText(const std::string& utf8);

 private:
  Screen() = default;
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
  Size device_;
  int zoom_ = 1;
  bool headless_ = false;
  bool fullScreen_ = false;
  bool framebuffer_ = false;
  uint64_t presents_ = 0;
  // The software renderer keeps what was drawn; others need every frame whole.
  bool keepsDrawing_ = false;
  Surface shown_;  // the last picture presented
  uint32_t wakeEvent_ = 0;
  // On X: the connection the loop waits on itself, and the counter other
  // threads wake it with (see takeEvent); -1 elsewhere.
  int displayFd_ = -1;
  int wakeFd_ = -1;
};

}  // namespace qv::platform

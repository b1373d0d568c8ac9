#pragma once
// Driving a modal dialog from a test: setup on MsgInitDialog, then a script
// once the dialog is on screen (painted), which taps and types and pumps the
// messages itself. A dialog the script leaves running is ended with
// kScriptUnfinished, so a failing test cannot hang in the dialog's loop.

#include <functional>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/widgets/dialog.h"

namespace qv::test {

inline constexpr intptr_t kScriptUnfinished = -2;

struct DialogScript {
  std::function<void(platform::Window)> init;
  std::function<void(platform::Window)> shown;
  // Every other message of the dialog procedure; its result is returned.
  std::function<intptr_t(platform::Window, uint32_t, uintptr_t, intptr_t)> onMessage;
};

intptr_t runScriptedDialog(const platform::DialogTemplate& dialogTemplate,
                           const DialogScript& script, platform::Window owner = 0);

// Looks at a dialog that a call of the program opens and runs modally: arm()
// just before the call posts a message that the dialog's own loop handles
// once the dialog is on the screen (painted); visit then gets the dialog. A
// dialog the visit leaves running is ended with kScriptUnfinished.
class DialogVisit {
 public:
  explicit DialogVisit(std::function<void(platform::Window dialog)> visit);
  ~DialogVisit();
  DialogVisit(const DialogVisit&) = delete;
  DialogVisit& operator=(const DialogVisit&) = delete;

  void arm();
  // Whether a dialog was seen since the last arm().
  bool seen() const { return seen_; }

 private:
  void look();

  std::function<void(platform::Window)> visit_;
  platform::Window helper_ = 0;
  bool seen_ = false;
};

// A stylus tap (down and up) at a screen pixel, handled before it returns.
void tap(platform::Point point);
platform::Point centreOf(const platform::Rect& rect);

// Saves the device screen as NAME.png in $QV_SCREENSHOT_DIR (the test temp
// folder without it), and the desktop window as NAME.window.png when a real
// display shows it. Pumps the messages first, so what is pending is shown.
// False when a file could not be written.
bool saveScreenshot(const std::string& name);

}  // namespace qv::test

/*
 * Runs modal dialogs under a test's control. runScriptedDialog wraps a script's callbacks in a
 * dialog procedure. DialogVisit catches a dialog that another call opens, by posting to a hidden
 * helper window; the dialog's own modal loop then dispatches that message. Both rely on
 * kShownMessage being posted during setup, so scripts run only once the dialog is painted. Both
 * end a dialog that is still open with kScriptUnfinished.
 */
#include "support/dialog_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/screen/ui_automation.h"
#include "platform/screen/user_interface.h"
#include "platform/screen/window_messages.h"

namespace qv::test {

using namespace platform;

namespace {

// A private message, read as "the dialog is up" both by the scripted procedure and by the helper
// window class.
constexpr uint32_t kShownMessage = MsgUser + 900;

}  // namespace

intptr_t runScriptedDialog(const DialogTemplate& dialogTemplate, const DialogScript& script,
                           Window owner) {
  const auto procedure = [&script](Window dialog, uint32_t message, uintptr_t first,
                                   intptr_t second) -> intptr_t {
    if (message == MsgInitDialog) {
      if (script.init) script.init(dialog);
      // Posting instead of calling the script here lets MsgInitDialog return first, so the dialog
      // is shown and inside its loop when the script runs.
      postMessage(dialog, kShownMessage);
      return 1;
    }
    if (message == kShownMessage) {
      updateWindow(dialog);
      if (script.shown) script.shown(dialog);
      // Checked again because shown may already have ended the dialog itself.
      if (isDialog(dialog)) endDialog(dialog, kScriptUnfinished);
      return 1;
    }
    return script.onMessage ? script.onMessage(dialog, message, first, second) : 0;
  };
  return runDialog(dialogTemplate, owner, procedure);
}

DialogVisit::DialogVisit(std::function<void(Window)> visit) : visit_(std::move(visit)) {
  registerClass(
      {u"WndDialogVisitClass", [](Window w, uint32_t m, uintptr_t f, intptr_t s) -> intptr_t {
         // first carries the visit the message is for.
         if (m == kShownMessage) reinterpret_cast<DialogVisit*>(f)->look();
         return defaultProcedure(w, m, f, s);
       }});
  // The helper is invisible and lives exactly as long as this object.
  helper_ = createWindow(u"WndDialogVisitClass", u"", 0, /*visible=*/false);
}

DialogVisit::~DialogVisit() {
  destroyWindow(helper_);
}

void DialogVisit::arm() {
  seen_ = false;
  // The pointer travels in first, so this object must outlive the posted message.
  postMessage(helper_, kShownMessage, reinterpret_cast<uintptr_t>(this));
}

void DialogVisit::look() {
  // The dialog is taken to be the active window; if a non-dialog is active when the message
  // arrives, seen_ stays false.
  const Window dialog = activeWindow();
  if (!isDialog(dialog)) return;
  seen_ = true;
  updateWindow(dialog);
  if (visit_) visit_(dialog);
  if (isDialog(dialog)) endDialog(dialog, kScriptUnfinished);
}

void tap(Point point) {
  injectStylus(StylusPhase::Down, point);
  injectStylus(StylusPhase::Up, point);
  pumpMessages();
}

Point centreOf(const Rect& rect) {
  // Integer halves: left 0 and right 5 give 2.
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool saveScreenshot(const std::string& name) {
  // Painted again, composed and presented to the desktop window first, with
  // or without the variable, so a test's messages run the same either way.
  invalidate(activeWindow());
  pumpMessages();
  const char* dir = std::getenv("QV_SCREENSHOT_DIR");
  // Without the variable, files go to googletest's temporary folder.
  const std::string base = (dir ? std::string(dir) : testing::TempDir()) + "/" + name;
  bool ok = saveScreenPng(base + ".png");
  if (std::getenv("QV_TEST_VIDEODRIVER")) ok = saveWindowPng(base + ".window.png") && ok;
  return ok;
}

}  // namespace qv::test

/*
 * Closes a window from its activation message once activation has gone to the main window, by
 * ending the dialog, posting a close, or destroying the window at once.
 */
#include "platform/widgets/back_at_player.h"

#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog.h"

namespace qv::platform {

bool closeWhenBackAtPlayer(Window window, uintptr_t first, intptr_t second, CloseWhen when) {
  if (!lostActivationTo(window, mainWindow(), first, second)) return false;
  if (isDialog(window))
    endDialog(window, kIdCancel);
  else if (when == CloseWhen::AfterActivation)
    postMessage(window, MsgClose);
  else
    destroyWindow(window);
  return true;
}

}  // namespace qv::platform

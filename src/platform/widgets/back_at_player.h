#pragma once
// Windows and dialogs opened over the player close when the user goes back to
// it: the main window becomes active (the navigation bar's close button, or
// another start of the program bringing it to the front).
//
// Thread: user-interface thread only.

#include <cstdint>

#include "platform/screen/window_system.h"

namespace qv::platform {

enum class CloseWhen {
  AtOnce,
  // A posted MsgClose (whose default processing destroys the window), for a
  // window that must not be destroyed inside its own deactivation.
  AfterActivation,
};

// Called from MsgActivate with its parameters. When window lost the
// activation to the main window, closes it and returns true: a modal dialog
// ends with kIdCancel (nothing it shows is stored); any other window is
// destroyed, at once or after the activation.
bool closeWhenBackAtPlayer(Window window, uintptr_t first, intptr_t second,
                           CloseWhen when = CloseWhen::AtOnce);

}  // namespace qv::platform

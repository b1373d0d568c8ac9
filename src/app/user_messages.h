#pragma once
// The message boxes the program shows: a caption of "Error", "Warning" or
// "Message" with the matching icon, and an OK button.
//
// Thread: user-interface thread only.

#include <string_view>

#include "platform/screen/window_system.h"
#include "skin/skin_loader.h"

namespace qv::app {

using MessageKind = skin::MessageKind;

// Shows text over owner (kNoWindow: the active window) until it is confirmed.
void showMessage(platform::Window owner, MessageKind kind, std::u16string_view text);

}  // namespace qv::app

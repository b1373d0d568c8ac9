#pragma once
// Message boxes: a caption, an icon, a text and OK or Yes and No, run
// modally like a dialog (dialog.h). User-interface thread only.

#include <cstdint>
#include <string_view>

#include "platform/chrome/message_icon.h"
#include "platform/screen/window_system.h"

namespace qv::platform {

// The box is a dialog (dialog.h) whose buttons have these ids (OK is kIdOk).
inline constexpr uint32_t kIdYes = 6;
inline constexpr uint32_t kIdNo = 7;
enum class MessageButtons { Ok, YesNo };
// Failed: the box could not run, or the quit message arrived first.
enum class MessageResult { Ok, Yes, No, Failed };

// Shows the box over owner (kNoWindow: the active window) until a button
// ends it. The first button has the focus; the navigation bar's close button
// answers OK, or No in a Yes/No box.
MessageResult messageBox(Window owner, std::u16string_view text, std::u16string_view caption,
                         MessageIcon icon, MessageButtons buttons = MessageButtons::Ok);

}  // namespace qv::platform

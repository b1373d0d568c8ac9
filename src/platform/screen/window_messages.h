#pragma once
// Window message numbers and the packing of their parameters. Numbers at and
// above MsgUser are the program's own and pass through untouched.

#include <cstdint>

#include "platform/display/input_event.h"  // the key codes

namespace qv::platform {

// first: the creation parameter given to createWindow. Return -1 to refuse creation.
inline constexpr uint32_t MsgCreate = 1;
inline constexpr uint32_t MsgDestroy = 2;
// first: 1 when activated, 0 when deactivated; second: the window on the other
// side of the change (the one being activated, or the one losing activation),
// kNoWindow when there is none.
inline constexpr uint32_t MsgActivate = 3;
inline constexpr uint32_t MsgSettingChange = 4;
// Before a paint that follows activation, showing or resizing. Default
// processing fills the client area with the class background and returns 1.
inline constexpr uint32_t MsgEraseBackground = 5;
inline constexpr uint32_t MsgPaint = 6;
// Default processing destroys the window.
inline constexpr uint32_t MsgClose = 7;
// first: key code (the Key* constants below, or a letter or digit's ASCII code).
inline constexpr uint32_t MsgKeyDown = 8;
// first: one UTF-16 unit of typed text.
inline constexpr uint32_t MsgChar = 9;
// second: packPoint of the stylus in client pixels (may lie outside the
// client area while the stylus is held).
inline constexpr uint32_t MsgStylusDown = 10;
inline constexpr uint32_t MsgStylusMove = 11;
inline constexpr uint32_t MsgStylusUp = 12;
// first: packCommand(id, notification code).
inline constexpr uint32_t MsgCommand = 13;
// first: timer id.
inline constexpr uint32_t MsgTimer = 14;
// Ends the message loop; first: the loop's return code. Never reaches a window.
inline constexpr uint32_t MsgQuit = 15;
// The navigation bar's close button (or Escape) on the active window. Default
// processing brings the main window to the front, or minimizes the main
// window when it is the active one. Dialogs take it as their Done button.
inline constexpr uint32_t MsgCloseButton = 16;
// Another start of the program asked for this window. Default processing
// brings it to the front.
inline constexpr uint32_t MsgBringToFront = 17;
// To a dialog procedure once the dialog's controls exist, before it is shown
// (dialog.h); first: the parameter given to runDialog.
inline constexpr uint32_t MsgInitDialog = 18;

inline constexpr uint32_t MsgUser = 1024;

// x in the low and y in the high 16 bits, each a signed 16-bit value.
constexpr intptr_t packPoint(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                               static_cast<uint16_t>(x));
}
constexpr int pointX(intptr_t packed) {
  return static_cast<int16_t>(packed & 0xFFFF);
}
constexpr int pointY(intptr_t packed) {
  return static_cast<int16_t>((packed >> 16) & 0xFFFF);
}

// Command id in the low and notification code in the high 16 bits.
constexpr uintptr_t packCommand(uint32_t id, uint32_t code = 0) {
  return static_cast<uintptr_t>(((code & 0xFFFF) << 16) | (id & 0xFFFF));
}
constexpr uint32_t commandId(uintptr_t first) {
  return static_cast<uint32_t>(first & 0xFFFF);
}
constexpr uint32_t commandCode(uintptr_t first) {
  return static_cast<uint32_t>((first >> 16) & 0xFFFF);
}

}  // namespace qv::platform

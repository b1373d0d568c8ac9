#pragma once
// Device input after mapping from SDL: stylus positions in screen pixels (the
// zoom removed) and keys as the program's key codes. Internal to the platform.

#include <cstdint>

#include "platform/graphics/geometry.h"

namespace qv::platform {

// Hardware key codes, as windows receive them.
inline constexpr uint32_t KeyLeft = 37;
inline constexpr uint32_t KeyUp = 38;
inline constexpr uint32_t KeyRight = 39;
inline constexpr uint32_t KeyDown = 40;
inline constexpr uint32_t KeyAction = 134;
// Keys of a game controller that the device's own keys do not have.
inline constexpr uint32_t KeyPreviousEntry = 0xE1;  // L1
inline constexpr uint32_t KeyNextEntry = 0xE2;      // R1
inline constexpr uint32_t KeySeekBack = 0xE3;       // L2
inline constexpr uint32_t KeySeekForward = 0xE4;    // R2
inline constexpr uint32_t KeyShuffle = 0xE5;        // X
inline constexpr uint32_t KeyRepeat = 0xE6;         // Y
// To the main window only: Guide while the screen is on.
inline constexpr uint32_t KeyBlankScreen = 0xE7;
// B on the main window (elsewhere B is the close button): closes its menu.
inline constexpr uint32_t KeyBack = 0xE8;

// Keys that never reach a window as a key code.
inline constexpr uint32_t kKeySoftLeft = 0x10001;
inline constexpr uint32_t kKeySoftRight = 0x10002;
inline constexpr uint32_t kKeyCloseButton = 0x10003;
inline constexpr uint32_t kKeyPower = 0x10004;
// A game controller's B: the close button, except on the main window.
inline constexpr uint32_t kKeyBack = 0x10005;
// A game controller's Guide (or menu) button: blanks the screen, or wakes it.
inline constexpr uint32_t kKeyGuide = 0x10006;

struct InputEvent {
  enum class Kind {
    StylusDown,
    StylusMove,
    StylusUp,
    Key,           // key: a program key code or one of the kKey* values above
    KeyUp,         // key: a held key that repeats was let go
    Text,          // unit: one UTF-16 unit of typed text
    CloseProgram,  // the desktop window's own close box
    Restored,      // the desktop window came back from being minimized
    Exposed,       // the desktop window must be drawn again
  };
  Kind kind = Kind::Key;
  Point point;
  uint32_t key = 0;
  // A Key the user interface repeats while it is held, until its KeyUp (a
  // game controller's direction; the keyboard repeats by itself).
  bool repeats = false;
  char16_t unit = 0;
};

}  // namespace qv::platform

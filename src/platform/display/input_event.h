#pragma once
// Device input after mapping from SDL: stylus positions in screen pixels (the
// zoom removed) and keys as the program's key codes. Internal to the platform.

#include <cstdint>

#include "platform/graphics/geometry.h"

namespace qv::platform {

// Keys that never reach a window as a key code.
inline constexpr uint32_t kKeySoftLeft = 0x10001;
inline constexpr uint32_t kKeySoftRight = 0x10002;
inline constexpr uint32_t kKeyCloseButton = 0x10003;
inline constexpr uint32_t kKeyPower = 0x10004;

struct InputEvent {
  enum class Kind {
    StylusDown,
    StylusMove,
    StylusUp,
    Key,           // key: a program key code or one of the kKey* values above
    Text,          // unit: one UTF-16 unit of typed text
    CloseProgram,  // the desktop window's own close box
    Restored,      // the desktop window came back from being minimized
    Exposed,       // the desktop window must be drawn again
  };
  Kind kind = Kind::Key;
  Point point;
  uint32_t key = 0;
  char16_t unit = 0;
};

}  // namespace qv::platform

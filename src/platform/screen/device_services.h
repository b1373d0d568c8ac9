#pragma once
// What the player asks of the device besides windows: screen size, display
// power, the idle timer, local time and pseudo-random numbers.
// User-interface thread, with a UserInterface open (except the last three).

#include <cstdint>

#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"

namespace qv::platform {

// The device screen in pixels.
Size screenSize();

// The system text of dialogs and plain windows: 13 pixels at a screen width
// of 240, scaled with the width.
Font systemFont(bool clearType = false);

// Blanking reports the power as off and draws nothing: on a device the
// backlight goes off (and an fbdev framebuffer blanks), a desktop window
// shows black. A stylus tap, the power key (F12) or a game controller's Guide
// button switches it on again and is not passed on; other keys and buttons
// still reach the program unless lockKeysWhileDark was set. Playback is not
// affected.
bool displaySupportsPowerManagement();
void setDisplayPower(bool on);
bool displayPowerOn();
void lockKeysWhileDark(bool locked);

// Game controllers whose confirm button is on the other side: A and B trade places.
void swapControllerConfirmButtons(bool swapped);

// Keeps the desktop's screen saver from starting for the next minute.
void resetIdleTimer();

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
};
LocalTime localTime();

// A non-negative pseudo-random number (0..0x7FFFFFFF). Any thread.
int32_t randomNumber();
// Makes the sequence repeatable (tests).
void seedRandom(uint32_t seed);

}  // namespace qv::platform

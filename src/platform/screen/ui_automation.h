#pragma once
// Driving an open user interface without a person: input as the desktop or
// the panel would deliver it, timers on a ManualClock, and the composed
// screen as pixels. For tests and the demo tool. User-interface thread.

#include <cstdint>
#include <string>

#include "platform/display/game_controller_input.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"
#include "platform/system/clock.h"

namespace qv::platform {

enum class StylusPhase { Down, Move, Up };

// A stylus event at a screen pixel, as the touch panel reports it after the
// zoom is removed. Handled at the next pump.
void injectStylus(StylusPhase phase, Point screenPixel);
// A mouse event at a pixel of the desktop window, through SDL's queue and
// the zoom mapping. Handled at the next pump.
void injectMouse(StylusPhase phase, int windowX, int windowY);

enum class DeviceKey { Left, Up, Right, Down, Return, KeypadEnter, F1, F2, Escape, F12, A, Digit1 };
// A key press through SDL's queue and the key mapping.
void injectKey(DeviceKey key);
// Typed text (UTF-8) through SDL's queue.
void injectText(const std::string& utf8);

// A virtual game controller through SDL's joystick layer, handled at the
// next pump. mapped: SDL knows its buttons (a GameController); otherwise a
// raw joystick with a hat and the buttons in the order most pads use.
// Returns its id, -1 when SDL cannot make one.
int attachVirtualPad(bool mapped);
// A raw joystick whose maker and model ids no mapping names, so that a
// mapping file or SDL_GAMECONTROLLERCONFIG can name it by its GUID alone.
int attachUnknownPad();
// The pad's GUID as SDL's mapping format writes it; empty for none.
std::string padGuid(int pad);
// Presses or lets go of a button (L2 and R2 are a mapped pad's triggers).
void setPadButton(int pad, PadButton button, bool down);
void detachVirtualPad(int pad);

// Frames presented to the display so far.
uint64_t presentCount();

// Moves clock forward by ms, stopping at each timer's due time on the way to
// pump, so every tick fires at its own moment and in order. Pumps at the end.
void advanceTime(ManualClock& clock, uint64_t ms);

// The device screen as shown now (composed if anything changed).
const Surface& composedScreen();
bool saveScreenPng(const std::string& path);
// What the desktop window shows, read back from SDL at its zoom.
bool saveWindowPng(const std::string& path);

}  // namespace qv::platform

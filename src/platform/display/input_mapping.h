#pragma once
// SDL input to device input (input_event.h). Internal to the platform.
//
//   mouse button / touch down, move, up -> stylus down, move, up in screen pixels
//   arrow keys                          -> 37 left, 38 up, 39 right, 40 down
//   Return, keypad Enter                -> 134, the action key
//   F1, F2                              -> the left and right soft key
//   Escape                              -> the navigation bar's close button
//   F12                                 -> the power key
//   letters, digits, space, Backspace, Delete -> their key codes
//   typed text                          -> text units

#include <cstdint>
#include <vector>

#include "platform/display/input_event.h"

union SDL_Event;

namespace qv::platform {

class Screen;

// The program's code for an SDL key, 0 for keys the program does not see.
uint32_t mapKeycode(int32_t sdlKeycode);

// Tracks the held stylus so moves without it are not reported, the way a
// touch panel reports nothing between taps. Touch input arrives as SDL's
// mouse events, so fingers and the mouse share one path.
class InputMapper {
 public:
  // Appends what the event means to out (typed text may give several units).
  void map(const SDL_Event& event, const Screen& screen, std::vector<InputEvent>& out);

 private:
  bool held_ = false;
};

}  // namespace qv::platform

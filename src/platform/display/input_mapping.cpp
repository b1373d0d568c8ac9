/*
 * Turns SDL keyboard, mouse, text and window events into InputEvents. mapKeycode gives the fixed
 * program codes for keys, and InputMapper::map uses it for key presses while tracking the left
 * button to turn the mouse into a stylus.
 */
#include "platform/display/input_mapping.h"

#include <SDL.h>

#include "platform/display/screen.h"
#include "util/utf.h"

namespace qv::platform {

// Keys without a mapping return 0, which map drops.
uint32_t mapKeycode(int32_t key) {
  switch (key) {
    case SDLK_LEFT:
      return 37;
    case SDLK_UP:
      return 38;
    case SDLK_RIGHT:
      return 39;
    case SDLK_DOWN:
      return 40;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return 134;
    case SDLK_F1:
      return kKeySoftLeft;
    case SDLK_F2:
      return kKeySoftRight;
    case SDLK_ESCAPE:
      return kKeyCloseButton;
    case SDLK_F12:
      return kKeyPower;
    case SDLK_SPACE:
      return 32;
    case SDLK_BACKSPACE:
      return 8;
    case SDLK_DELETE:
      return 46;
    default:
      break;
  }
  // Letters become uppercase codes: for SDLK_c this gives 'A' + 2, that is 67. Digit keycodes are
  // returned unchanged.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>(key);
  return 0;
}

void InputMapper::map(const SDL_Event& event, const Screen& screen, std::vector<InputEvent>& out) {
  InputEvent in;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // held_ is set on press and cleared on release, so motion in between is reported as a drag.
      if (event.button.button != SDL_BUTTON_LEFT) return;
      held_ = event.type == SDL_MOUSEBUTTONDOWN;
      in.kind = held_ ? InputEvent::Kind::StylusDown : InputEvent::Kind::StylusUp;
      in.point = screen.toScreen(event.button.x, event.button.y);
      break;
    case SDL_MOUSEMOTION:
      if (!held_) return;
      in.kind = InputEvent::Kind::StylusMove;
      in.point = screen.toScreen(event.motion.x, event.motion.y);
      break;
    case SDL_KEYDOWN:
      in.kind = InputEvent::Kind::Key;
      in.key = mapKeycode(event.key.keysym.sym);
      if (in.key == 0) return;
      break;
    case SDL_TEXTINPUT:
      // Each UTF-16 unit becomes its own event, so a character outside the basic plane yields two.
      for (char16_t unit : util::fromUtf8(event.text.text)) {
        in.kind = InputEvent::Kind::Text;
        in.unit = unit;
        out.push_back(in);
      }
      return;
    case SDL_QUIT:
      in.kind = InputEvent::Kind::CloseProgram;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_RESTORED)
        in.kind = InputEvent::Kind::Restored;
      else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
               event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        in.kind = InputEvent::Kind::Exposed;
      else
        return;
      break;
    default:
      return;
  }
  out.push_back(in);
}

}  // namespace qv::platform
